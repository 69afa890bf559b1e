SELECT ROW(v) AS result, v FROM (SELECT pg_notify('order_events', (jsonb_build_object('b', 2, 'a', 'y'))::text) AS v) AS _scalar
