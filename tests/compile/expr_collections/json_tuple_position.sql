SELECT v AS result, v FROM (SELECT (($1)::jsonb->'c') AS v) AS _raw
