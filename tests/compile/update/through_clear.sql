WITH
"_ids" AS (
SELECT "t0".* FROM "public"."User" AS "t0"
WHERE ("t0"."name" = 'bob')
),
"_clr_0" AS (
DELETE FROM "public"."User.mentor" WHERE "source" IN (SELECT id FROM "_ids")
)
SELECT (
    'default::User'::text,
    "t0"."id"::uuid
) AS result
FROM "_ids" AS "t0"
