SELECT v AS result, v FROM (SELECT (($1)::jsonb->1) AS v OFFSET 0) AS _raw
