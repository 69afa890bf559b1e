SELECT ROW(v) AS result, v FROM (SELECT (((((60 * 60) * 24) * 365))::int8 * 100) AS v) AS _scalar
