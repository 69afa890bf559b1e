WITH
"_nested_dml_0" AS (
    SELECT * FROM "public"."Tag" AS "t0"
WHERE (("t0"."name" = 'zz') AND EXISTS((SELECT 1
FROM "public"."Tag" AS "t1"
WHERE ("t1"."name" = 'zz'))))
),
"_nested_dml_1" AS (
    SELECT "t3".*
    FROM "public"."Post" AS "t2"
JOIN "public"."Tagging" AS "t4" ON "t4"."post_id" = "t2"."id"
JOIN "public"."Tag" AS "t3" ON "t3"."id" = "t4"."tag_id"
WHERE (NOT EXISTS((SELECT 1
FROM "public"."Tag" AS "t5"
WHERE ("t5"."name" = 'zz'))))
)
SELECT (
    'default::Tag'::text,
    "t6"."id"::uuid
) AS result
FROM (
    SELECT * FROM "_nested_dml_0"
    UNION ALL
    SELECT * FROM "_nested_dml_1"
) AS "t6"
