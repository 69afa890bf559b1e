SELECT ROW(v) AS result, v FROM (SELECT (SELECT count(v) FROM (SELECT unnest(ARRAY[1, 2]::int8[])) AS _set(v)) AS v OFFSET 0) AS _scalar
