WITH
"u" AS (
    SELECT * FROM "public"."User" AS "t0"
WHERE ("t0"."name" = 'ann')
),
"_ids" AS (
SELECT "t1".* FROM "public"."User" AS "t1"
WHERE ("t1"."id" = ANY(ARRAY(SELECT "t2"."id" FROM "u" AS "t2")))
),
"_clr_0" AS (
DELETE FROM "public"."User.friends" WHERE "source" IN (SELECT id FROM "_ids")
)
SELECT (
    'default::User'::text,
    "t1"."id"::uuid
) AS result
FROM "_ids" AS "t1"
