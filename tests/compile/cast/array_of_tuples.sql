SELECT ROW(v) AS result, v FROM (SELECT (ARRAY[jsonb_build_array((1)::int8, ('a')::text), jsonb_build_array((2)::int8, ('b')::text)])::jsonb[] AS v) AS _scalar
