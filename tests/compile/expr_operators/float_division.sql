SELECT ROW(v) AS result, v FROM (SELECT (('7')::float8 / 2) AS v) AS _scalar
