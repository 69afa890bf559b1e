SELECT ROW(v) AS result, v FROM (SELECT (ARRAY[1, 2]::int8[])[5 + 1] AS v) AS _scalar WHERE v IS DISTINCT FROM NULL
