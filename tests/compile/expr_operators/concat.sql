SELECT ROW(v) AS result, v FROM (SELECT ('a' || 'b') AS v) AS _scalar
