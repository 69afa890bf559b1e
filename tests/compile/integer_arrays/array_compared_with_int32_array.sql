SELECT ROW(v) AS result, v FROM (SELECT ((ARRAY[1, 2])::int4[] = ARRAY[(1)::int4, (2)::int4]) AS v) AS _scalar
