SELECT v AS result, v FROM (SELECT to_jsonb('x'::text) AS v) AS _raw
