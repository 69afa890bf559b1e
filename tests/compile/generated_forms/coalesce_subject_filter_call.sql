WITH
"_nested_dml_0" AS (
    SELECT * FROM "public"."Post" AS "t0"
WHERE EXISTS((SELECT 1
FROM "public"."Post" AS "t1"))
),
"_nested_dml_1" AS (
    SELECT * FROM "public"."Comment" AS "t2"
WHERE (NOT EXISTS((SELECT 1
FROM "public"."Post" AS "t3")))
)
SELECT (
    "t4"."__type__",
    "t4"."id"::uuid,
    "t4"."title"::text
) AS result
FROM (
    SELECT 'default::Post'::text AS "__type__", "id", "title", "created", "author_id" FROM "_nested_dml_0"
    UNION ALL
    SELECT 'default::Comment'::text AS "__type__", "id", "title", "created", "author_id" FROM "_nested_dml_1"
) AS "t4"
WHERE EXISTS((SELECT 1
FROM "public"."User" AS "t5"
JOIN "public"."User.friends" AS "t7" ON "t7"."source" = "t5"."id"
JOIN "public"."User" AS "t6" ON "t6"."id" = "t7"."target"
WHERE (("t5"."id" = "t4"."author_id") AND (strpos("t6"."name", 'b') != 0))))
ORDER BY "t4"."title" ASC
