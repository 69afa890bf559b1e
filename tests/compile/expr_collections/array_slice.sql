SELECT ROW(v) AS result, v FROM (SELECT (ARRAY[10, 20, 30, 40]::int8[])[(1) + 1:3] AS v) AS _scalar
