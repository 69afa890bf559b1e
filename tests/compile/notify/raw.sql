SELECT ROW(v) AS result, v FROM (SELECT pg_notify('chan', 'payload') AS v) AS _scalar
