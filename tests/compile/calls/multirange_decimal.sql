SELECT ROW(v) AS result, v FROM (SELECT nummultirange(VARIADIC ARRAY[numrange((1)::numeric, 3), numrange((5)::numeric, 8)]) AS v) AS _scalar
