SELECT ROW(v) AS result, v FROM (SELECT (((($1)::jsonb->'c')) #>> '{}')::text AS v OFFSET 0) AS _scalar
