SELECT v AS result, v FROM (SELECT (($1)::jsonb->'a') AS v) AS _raw WHERE v IS DISTINCT FROM NULL
