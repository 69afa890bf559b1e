SELECT ROW(v) AS result, v FROM (SELECT (SELECT avg(v)::float8 FROM (SELECT 1 UNION ALL SELECT 2) AS _set(v)) AS v) AS _scalar
