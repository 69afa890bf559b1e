SELECT ROW(v) AS result, v FROM (SELECT (('null'::jsonb) #>> '{}')::text AS v) AS _scalar WHERE v IS DISTINCT FROM NULL
