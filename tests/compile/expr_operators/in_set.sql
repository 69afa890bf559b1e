SELECT ROW(v) AS result, v FROM (SELECT (2 = ANY(ARRAY[1, 2, 3]::int8[])) AS v) AS _scalar
