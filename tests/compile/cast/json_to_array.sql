SELECT ROW(v) AS result, v FROM (SELECT (ARRAY(SELECT (elem #>> '{}')::int8 FROM jsonb_array_elements(($1)::jsonb) AS elem))::int8[] AS v OFFSET 0) AS _scalar WHERE v IS DISTINCT FROM NULL
