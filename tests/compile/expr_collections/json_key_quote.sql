SELECT v AS result, v FROM (SELECT (($1)::jsonb->'it''s') AS v) AS _raw WHERE v IS DISTINCT FROM NULL
