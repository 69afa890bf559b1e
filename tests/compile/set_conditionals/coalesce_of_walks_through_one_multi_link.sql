WITH
"_nested_dml_0" AS (
    SELECT "t1".*
    FROM "public"."Post" AS "t0"
JOIN "public"."Tagging" AS "t2" ON "t2"."post_id" = "t0"."id"
JOIN "public"."Tag" AS "t1" ON "t1"."id" = "t2"."tag_id"
WHERE EXISTS((SELECT "t4"."id"
FROM "public"."Post" AS "t3"
JOIN "public"."Tagging" AS "t5" ON "t5"."post_id" = "t3"."id"
JOIN "public"."Tag" AS "t4" ON "t4"."id" = "t5"."tag_id"))
),
"_nested_dml_1" AS (
    SELECT "t7".*
    FROM "public"."Post" AS "t6"
JOIN "public"."Tagging" AS "t8" ON "t8"."post_id" = "t6"."id"
JOIN "public"."Tag" AS "t7" ON "t7"."id" = "t8"."tag_id"
WHERE (NOT EXISTS((SELECT "t10"."id"
FROM "public"."Post" AS "t9"
JOIN "public"."Tagging" AS "t11" ON "t11"."post_id" = "t9"."id"
JOIN "public"."Tag" AS "t10" ON "t10"."id" = "t11"."tag_id")))
)
SELECT (
    'default::Tag'::text,
    "t12"."id"::uuid
) AS result
FROM (
    SELECT * FROM "_nested_dml_0"
    UNION ALL
    SELECT * FROM "_nested_dml_1"
) AS "t12"
