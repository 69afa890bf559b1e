SELECT v AS result, v FROM (SELECT (($1)::jsonb->'a') AS v OFFSET 0) AS _raw
