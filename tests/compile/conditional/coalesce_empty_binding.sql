WITH
"none" AS (
    SELECT * FROM "public"."Post" AS "t0"
WHERE ("t0"."title" = 'nope')
),
"_nested_dml_0" AS (
    SELECT * FROM "none" AS "t1"
WHERE EXISTS((SELECT 1
FROM "none" AS "t2"))
),
"_nested_dml_1" AS (
    SELECT * FROM "public"."Note" AS "t3"
WHERE (NOT EXISTS((SELECT 1
FROM "none" AS "t4")))
)
SELECT (
    "t5"."__type__",
    "t5"."id"::uuid,
    "t5"."title"::text
) AS result
FROM (
    SELECT 'default::Post'::text AS "__type__", "id", "title" FROM "_nested_dml_0"
    UNION ALL
    SELECT 'default::Note'::text AS "__type__", "id", "title" FROM "_nested_dml_1"
) AS "t5"
