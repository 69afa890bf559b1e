SELECT ROW(v) AS result, v FROM (SELECT ((((($1)::jsonb->0)) #>> '{}')::int8 + 1) AS v) AS _scalar WHERE v IS DISTINCT FROM NULL
