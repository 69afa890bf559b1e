SELECT v AS result, v FROM (SELECT ARRAY[repeat('a', (((2.5::float8))::int8)::int4), repeat('b', (2)::int4)] AS v) AS _raw
