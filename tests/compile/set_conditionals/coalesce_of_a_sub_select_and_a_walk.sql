WITH
"_nested_dml_0" AS (
    SELECT * FROM "public"."Comment" AS "t0"
WHERE (EXISTS((SELECT 1
FROM "public"."User" AS "t1"
WHERE (("t1"."id" = "t0"."author_id") AND ("t1"."name" <> ALL(ARRAY['dee']))))) AND EXISTS((SELECT 1
FROM "public"."Comment" AS "t2"
WHERE EXISTS((SELECT 1
FROM "public"."User" AS "t3"
WHERE (("t3"."id" = "t2"."author_id") AND ("t3"."name" <> ALL(ARRAY['dee']))))))))
),
"_nested_dml_1" AS (
    SELECT "t5".*
    FROM "public"."Comment" AS "t4"
JOIN "public"."Post" AS "t5" ON "t4"."post_id" = "t5"."id"
WHERE (NOT EXISTS((SELECT 1
FROM "public"."Comment" AS "t6"
WHERE EXISTS((SELECT 1
FROM "public"."User" AS "t7"
WHERE (("t7"."id" = "t6"."author_id") AND ("t7"."name" <> ALL(ARRAY['dee']))))))))
)
SELECT (
    "t8"."__type__",
    "t8"."id"::uuid
) AS result
FROM (
    SELECT 'default::Comment'::text AS "__type__", "id", "title", "created", "author_id" FROM "_nested_dml_0"
    UNION ALL
    SELECT 'default::Post'::text AS "__type__", "id", "title", "created", "author_id" FROM "_nested_dml_1"
) AS "t8"
