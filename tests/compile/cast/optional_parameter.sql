SELECT ROW(v) AS result, v FROM (SELECT COALESCE(($1)::int8, 7) AS v) AS _scalar
