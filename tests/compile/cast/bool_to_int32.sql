SELECT ROW(v) AS result, v FROM (SELECT (TRUE)::int4 AS v) AS _scalar
