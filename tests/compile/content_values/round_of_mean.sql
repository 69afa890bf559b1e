SELECT ROW(v) AS result, v FROM (SELECT round((SELECT avg(v) FROM (SELECT unnest(ARRAY[(1.5::float8), (2.5::float8)])) AS _set(v))) AS v OFFSET 0) AS _scalar WHERE v IS DISTINCT FROM NULL
