WITH
"_ids" AS (
SELECT "t0".* FROM "public"."User" AS "t0"
WHERE ("t0"."id" = ANY(ARRAY(SELECT "t2"."id" FROM "public"."Post" AS "t1"
JOIN "public"."User" AS "t2" ON "t1"."author_id" = "t2"."id")))
),
"_clr_0" AS (
DELETE FROM "public"."User.friends" WHERE "source" IN (SELECT id FROM "_ids")
)
SELECT (
    'default::User'::text,
    "t0"."id"::uuid
) AS result
FROM "_ids" AS "t0"
