SELECT v AS result, v FROM (SELECT ROW((1)::int8, ROW(('x')::text)) AS v) AS _raw
