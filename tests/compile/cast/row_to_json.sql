SELECT v AS result, v FROM (SELECT to_jsonb(jsonb_build_object('a', 1, 'b', jsonb_build_array(2, 3))) AS v) AS _raw
