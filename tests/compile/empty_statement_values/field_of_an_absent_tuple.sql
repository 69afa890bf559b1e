SELECT ROW(v) AS result, v FROM (SELECT (((($1)::jsonb->'a')) #>> '{}')::int8 AS v) AS _scalar WHERE v IS DISTINCT FROM NULL
