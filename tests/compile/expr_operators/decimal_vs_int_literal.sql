SELECT ROW(v) AS result, v FROM (SELECT (('1.5')::numeric = 1) AS v) AS _scalar
