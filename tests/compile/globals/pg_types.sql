WITH "__global__default::mood" AS (SELECT $1::"public"."Mood" AS "value"),
     "__global__default::score" AS (SELECT $2::int8 AS "value"),
     "__global__default::ids" AS (SELECT $3::int8[] AS "value"),
     "__global__default::when" AS (SELECT $4::numeric AS "value")
SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    ($1::"public"."Mood"),
    ($2::int8),
    ($3::int8[]),
    ($4::numeric)
) AS result
FROM "public"."User" AS "t0"
