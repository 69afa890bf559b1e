SELECT ROW(v) AS result, v FROM (SELECT NULL AS v) AS _scalar
