SELECT ROW(v) AS result, v FROM (SELECT (((2147483647)::int4)::int8 + 1) AS v) AS _scalar
