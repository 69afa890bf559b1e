SELECT ROW(v) AS result, v FROM (SELECT (ROW((((($1)::jsonb->0)) #>> '{}')::int8, (((($1)::jsonb->1)) #>> '{}')::numeric) = ROW(1, 3)) AS v) AS _scalar
