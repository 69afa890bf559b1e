WITH
"_nested_dml_0" AS (
    SELECT "t2".*
    FROM "public"."Comment" AS "t0"
JOIN "public"."Comment" AS "t1" ON "t0"."parent_id" = "t1"."id"
JOIN "public"."Comment" AS "t2" ON "t1"."parent_id" = "t2"."id"
WHERE EXISTS((SELECT "t5"."id"
FROM "public"."Comment" AS "t3"
JOIN "public"."Comment" AS "t4" ON "t3"."parent_id" = "t4"."id"
JOIN "public"."Comment" AS "t5" ON "t4"."parent_id" = "t5"."id"))
),
"_nested_dml_1" AS (
    SELECT "t7".*
    FROM "public"."Comment" AS "t6"
JOIN "public"."Post" AS "t7" ON "t6"."post_id" = "t7"."id"
WHERE (NOT EXISTS((SELECT "t10"."id"
FROM "public"."Comment" AS "t8"
JOIN "public"."Comment" AS "t9" ON "t8"."parent_id" = "t9"."id"
JOIN "public"."Comment" AS "t10" ON "t9"."parent_id" = "t10"."id")))
)
SELECT (
    "t11"."__type__",
    "t11"."id"::uuid
) AS result
FROM (
    SELECT 'default::Comment'::text AS "__type__", "id", "title", "created", "author_id" FROM "_nested_dml_0"
    UNION ALL
    SELECT 'default::Post'::text AS "__type__", "id", "title", "created", "author_id" FROM "_nested_dml_1"
) AS "t11"
