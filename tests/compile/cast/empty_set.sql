SELECT ROW(v) AS result, v FROM (SELECT (NULL)::int8 AS v) AS _scalar
