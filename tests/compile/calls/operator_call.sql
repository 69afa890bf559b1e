SELECT ROW(v) AS result, v FROM (SELECT (int8range(1, 5) && int8range(3, 8)) AS v) AS _scalar
