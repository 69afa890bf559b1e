WITH
"_nested_dml_0" AS (
    SELECT * FROM "public"."User" AS "t0"
WHERE ("t0"."name" = 'ann')
),
"_ids" AS (
SELECT "t1".* FROM "public"."User" AS "t1"
WHERE ("t1"."id" = ANY(ARRAY(SELECT "t3"."id" FROM "_nested_dml_0" AS "t2"
JOIN "public"."User" AS "t3" ON "t2"."best_friend_id" = "t3"."id")))
),
"_clr_0" AS (
DELETE FROM "public"."User.mentor" WHERE "source" IN (SELECT id FROM "_ids")
)
SELECT (
    'default::User'::text,
    "t1"."id"::uuid
) AS result
FROM "_ids" AS "t1"
