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
    FROM "public"."Comment" AS "t6"
JOIN "public"."Post" AS "t7" ON "t6"."post_id" = "t7"."id"
WHERE (NOT EXISTS((SELECT "t9"."id"
FROM "public"."Post" AS "t8"
JOIN "public"."Tagging" AS "t10" ON "t10"."post_id" = "t8"."id"
JOIN "public"."Tag" AS "t9" ON "t9"."id" = "t10"."tag_id")))
)
SELECT (
    "t11"."__type__",
    "t11"."id"::uuid
) AS result
FROM (
    SELECT 'default::Tag'::text AS "__type__", "id" FROM "_nested_dml_0"
    UNION ALL
    SELECT 'default::Post'::text AS "__type__", "id" FROM "_nested_dml_1"
) AS "t11"
