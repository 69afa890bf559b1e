SELECT ROW(v) AS result, v FROM (SELECT (42)::text AS v) AS _scalar
