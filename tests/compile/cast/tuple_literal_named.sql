SELECT v AS result, v FROM (SELECT ROW((1)::int8, (2)::text) AS v) AS _raw
