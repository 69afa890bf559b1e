SELECT v AS result, v FROM (SELECT (to_jsonb(jsonb_build_object('x', 1, 'y', 2))->'y') AS v) AS _raw WHERE v IS DISTINCT FROM NULL
