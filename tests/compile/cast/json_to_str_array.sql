SELECT ROW(v) AS result, v FROM (SELECT (ARRAY(SELECT (elem #>> '{}')::text FROM jsonb_array_elements(($1)::jsonb) AS elem))::text[] AS v OFFSET 0) AS _scalar WHERE v IS DISTINCT FROM NULL
