WITH "_parameters" AS (SELECT $1::int8)
SELECT (
    'default::User'::text,
    "t0"."id"::uuid
) AS "result"
FROM "public"."User" AS "t0"
