SELECT ROW(v) AS result, v FROM (SELECT E'C:\\new' AS v) AS _scalar
