SELECT ROW(v) AS result, v FROM (SELECT (SELECT sum(v)::int8 FROM (SELECT unnest(ARRAY[1, 2, 3]::int8[])) AS _set(v)) AS v OFFSET 0) AS _scalar
