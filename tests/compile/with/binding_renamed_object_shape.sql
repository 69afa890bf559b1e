WITH
"w_u" AS (
    SELECT * FROM "public"."User" AS "t0"
WHERE ("t0"."name" = 'cy')
),
"w_u__1" AS (
    SELECT * FROM "public"."User" AS "t1"
WHERE ("t1"."name" = 'ann')
)
SELECT (
    'default::User'::text,
    "t2"."id"::uuid,
    "t2"."name"::text
) AS result
FROM "w_u__1" AS "t2"
