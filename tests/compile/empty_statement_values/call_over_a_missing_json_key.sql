SELECT ROW(v) AS result, v FROM (SELECT upper(((('{"a": 1}'::jsonb->'b')) #>> '{}')::text) AS v) AS _scalar WHERE v IS DISTINCT FROM NULL
