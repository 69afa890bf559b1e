SELECT v AS result, v FROM (SELECT ('{"a": null}'::jsonb->'a') AS v) AS _raw WHERE v IS DISTINCT FROM NULL
