SELECT ROW(v) AS result, v FROM (SELECT TRUE AS v) AS _scalar
