SELECT ROW(v) AS result, v FROM (SELECT (-(2 - 5)) AS v) AS _scalar
