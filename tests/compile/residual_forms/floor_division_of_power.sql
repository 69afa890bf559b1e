SELECT ROW(v) AS result, v FROM (SELECT floor((power(2, 3)) / (2)) AS v) AS _scalar
