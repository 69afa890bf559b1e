SELECT ROW(v) AS result, v FROM (SELECT int8multirange(VARIADIC ARRAY[int8range(1, 3), int8range(5, 8)]) AS v) AS _scalar
