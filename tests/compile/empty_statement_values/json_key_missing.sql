SELECT v AS result, v FROM (SELECT ('{"a": 1}'::jsonb->'b') AS v) AS _raw WHERE v IS DISTINCT FROM NULL
