SELECT ROW(v) AS result, v FROM (SELECT int8range(1, 10) AS v) AS _scalar
