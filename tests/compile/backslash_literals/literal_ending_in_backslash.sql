SELECT ROW(v) AS result, v FROM (SELECT (E'x\\' || 'y') AS v) AS _scalar
