SELECT ROW(v) AS result, v FROM (SELECT pg_notify('events', ('hi')::text) AS v) AS _scalar
