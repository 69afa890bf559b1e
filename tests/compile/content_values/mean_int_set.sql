SELECT ROW(v) AS result, v FROM (SELECT (SELECT avg(v)::float8 FROM (SELECT unnest(ARRAY[1, 2]::int8[])) AS _set(v)) AS v OFFSET 0) AS _scalar WHERE v IS DISTINCT FROM NULL
