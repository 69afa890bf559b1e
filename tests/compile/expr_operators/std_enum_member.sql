SELECT ROW(v::text) AS result, v FROM (SELECT 'Big'::text AS v) AS _scalar
