SELECT ROW(v) AS result, v FROM (SELECT round((SELECT avg(v) FROM (SELECT (1.5::float8) UNION ALL SELECT (2.5::float8)) AS _set(v))) AS v) AS _scalar
