SELECT ROW(v) AS result, v FROM (SELECT (5 <> ALL(ARRAY[1, 2]::int8[])) AS v) AS _scalar
