SELECT ROW(v) AS result, v FROM (SELECT (ARRAY[to_jsonb(jsonb_build_object('x', 1, 'y', 2))])::jsonb[] AS v) AS _scalar
