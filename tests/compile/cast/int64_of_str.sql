SELECT ROW(v) AS result, v FROM (SELECT ('5')::int8 AS v) AS _scalar
