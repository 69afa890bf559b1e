SELECT v AS result, v FROM (SELECT ARRAY[($1)::numeric, ((1.5::float8))::numeric] AS v) AS _raw
