SELECT ROW(v) AS result, v FROM (SELECT (7 % 3) AS v) AS _scalar
