SELECT ROW(v) AS result, v FROM (SELECT ((SELECT var_samp(v) FROM (SELECT unnest(ARRAY[1, 2, 4]::int8[])) AS _set(v)))::float8 AS v OFFSET 0) AS _scalar WHERE v IS DISTINCT FROM NULL
