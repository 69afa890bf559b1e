SELECT (
    'default::Sample'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    make_interval(days => ("t0"."day" - "_zorva"."to_local_date"('2024-01-01'))),
    make_interval(days => ("_zorva"."to_local_date"('2024-02-29') - "t0"."day"))::text,
    (("_zorva"."to_local_date"('2024-01-01') + make_interval(days => ("t0"."day" - "_zorva"."to_local_date"('2024-01-01')))))::date
) AS result
FROM "public"."Sample" AS "t0"
ORDER BY "t0"."name" ASC
