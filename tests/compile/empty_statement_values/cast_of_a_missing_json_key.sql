SELECT ROW(v) AS result, v FROM (SELECT ((('{"a": 1}'::jsonb->'b')) #>> '{}')::int8 AS v) AS _scalar WHERE v IS DISTINCT FROM NULL
