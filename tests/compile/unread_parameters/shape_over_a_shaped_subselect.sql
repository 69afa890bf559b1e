WITH "_parameters" AS (SELECT $1::text)
SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text
) AS result
FROM "public"."User" AS "t0"
ORDER BY "t0"."name" ASC
