SELECT ROW(v) AS result, v FROM (SELECT pg_notify('it''s $1', ('x')::text) AS v) AS _scalar
