SELECT ROW(v) AS result, v FROM (SELECT 'x' AS v) AS _scalar
