SELECT ROW(v) AS result, v FROM (SELECT (NULL)::text AS v) AS _scalar
