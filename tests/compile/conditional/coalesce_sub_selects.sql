WITH
"_nested_dml_0" AS (
    SELECT * FROM "public"."Post" AS "t0"
WHERE (("t0"."title" = 'nope') AND EXISTS((SELECT 1
FROM "public"."Post" AS "t1"
WHERE ("t1"."title" = 'nope'))))
),
"_nested_dml_1" AS (
    SELECT * FROM "public"."Note" AS "t2"
WHERE (NOT EXISTS((SELECT 1
FROM "public"."Post" AS "t3"
WHERE ("t3"."title" = 'nope'))))
)
SELECT (
    "t4"."__type__",
    "t4"."id"::uuid,
    "t4"."title"::text
) AS result
FROM (
    SELECT 'default::Post'::text AS "__type__", "id", "title" FROM "_nested_dml_0"
    UNION ALL
    SELECT 'default::Note'::text AS "__type__", "id", "title" FROM "_nested_dml_1"
) AS "t4"
