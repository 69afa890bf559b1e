SELECT ROW(v) AS result, v FROM (SELECT (SELECT avg(v)::float8 FROM (SELECT unnest(ARRAY[1, 2])) AS _set(v)) AS v) AS _scalar
