SELECT ROW(v) AS result, v FROM (SELECT ((((($1)::jsonb->'b')) #>> '{}')::text = 'x') AS v) AS _scalar WHERE v IS DISTINCT FROM NULL
