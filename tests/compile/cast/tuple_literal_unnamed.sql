SELECT v AS result, v FROM (SELECT ROW((1)::int8, ('x')::text) AS v) AS _raw
