SELECT ROW(v) AS result, v FROM (SELECT ((($1)::jsonb #>> '{}'))::uuid AS v) AS _scalar WHERE v IS DISTINCT FROM NULL
