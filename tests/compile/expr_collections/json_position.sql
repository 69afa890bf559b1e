SELECT v AS result, v FROM (SELECT (($1)::jsonb->1) AS v) AS _raw WHERE v IS DISTINCT FROM NULL
