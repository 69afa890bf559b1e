SELECT ROW(v) AS result, v FROM (SELECT pg_notify('order_events', (jsonb_build_object('b', 2, 'a', 'y'))::text) AS v OFFSET 0) AS _scalar
