WITH "__global__default::pair" AS (SELECT $1::jsonb AS "value"),
     "__global__default::day" AS (SELECT $2::date AS "value"),
     "__global__default::current_user" AS (SELECT $3::text AS "value")
SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    ($1::jsonb),
    ($2::date)
) AS result
FROM "public"."User" AS "t0"
WHERE ("t0"."name" = ($3::text))
