SELECT v AS result, v FROM (SELECT CASE WHEN (($1)::numeric IS NOT NULL) THEN ARRAY[($1)::numeric, ((1.5::float8))::numeric] ELSE NULL END AS v) AS _raw WHERE v IS DISTINCT FROM NULL
