SELECT v AS result, v FROM (SELECT ($1)::jsonb AS v) AS _raw
