SELECT ROW(v) AS result, v FROM (SELECT power(2, 10) AS v) AS _scalar
