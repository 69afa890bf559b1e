SELECT ROW(v) AS result, v FROM (SELECT (('1.5')::float8 > 1) AS v) AS _scalar
