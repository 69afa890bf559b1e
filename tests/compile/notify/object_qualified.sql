SELECT ROW(v) AS result, v FROM (SELECT pg_notify('order_events', (jsonb_build_object('a', 'x', 'b', 1))::text) AS v) AS _scalar
