WITH
"u" AS (
    SELECT * FROM "public"."User" AS "t0"
)
SELECT (
    'default::User'::text,
    "t1"."id"::uuid,
    "t1"."name"::text
) AS result
FROM "u" AS "t1"
WHERE (upper("t1"."name") = $1)
