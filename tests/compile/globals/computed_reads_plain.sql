WITH "__global__default::min_age" AS (SELECT $1::int8 AS "value"),
     "__global__default::adult_count" AS (
SELECT (SELECT count(*) FROM (SELECT (
    'default::User'::text,
    "t1"."id"::uuid
) AS result
FROM "public"."User" AS "t1"
WHERE ("t1"."age" >= ($1::int8))) _agg) AS "value"
)
SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    (SELECT "value" FROM "__global__default::adult_count")
) AS result
FROM "public"."User" AS "t0"
