SELECT ROW(v) AS result, v FROM (SELECT numrange(((1.5::float8))::numeric, ((2.5::float8))::numeric) AS v) AS _scalar
