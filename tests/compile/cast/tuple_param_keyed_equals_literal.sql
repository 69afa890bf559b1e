SELECT ROW(v) AS result, v FROM (SELECT (ROW(1, 'b') = ROW((((($1)::jsonb->'a')) #>> '{}')::int8, (((($1)::jsonb->'b')) #>> '{}')::text)) AS v) AS _scalar
