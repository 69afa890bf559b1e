SELECT ROW(v) AS result, v FROM (SELECT 'ann' AS v) AS _scalar
