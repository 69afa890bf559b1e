WITH
"w_tmp" AS (
    SELECT * FROM "public"."User" AS "t0"
WHERE ("t0"."name" = $1)
)
SELECT (
    'default::User'::text,
    "t1"."id"::uuid,
    "t1"."name"::text
) AS result
FROM "w_tmp" AS "t1"
