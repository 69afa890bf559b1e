WITH "__global__default::current_user" AS (SELECT $1::text AS "value")
SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text
) AS result
FROM "public"."User" AS "t0"
WHERE ("t0"."name" = ($1::text))
