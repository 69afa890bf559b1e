SELECT ROW(v) AS result, v FROM (SELECT (ROW((((($1)::jsonb->0)) #>> '{}')::int8, (((($1)::jsonb->1)) #>> '{}')::text) = ROW(1, 'a')) AS v) AS _scalar
