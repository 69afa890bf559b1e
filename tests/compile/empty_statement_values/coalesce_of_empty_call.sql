SELECT ROW(v) AS result, v FROM (SELECT COALESCE((ARRAY[1, 2]::int8[])[5 + 1], 7) AS v) AS _scalar
