WITH
"_nested_dml_0" AS (
    SELECT * FROM (
    SELECT * FROM "public"."Post" AS "t1"
WHERE ("t1"."title" = 'nope')
    ) AS "t0"
WHERE EXISTS((SELECT 1
FROM "public"."Post" AS "t2"
WHERE ("t2"."title" = 'nope')))
),
"_nested_dml_1" AS (
    SELECT * FROM (
    SELECT * FROM "public"."Note" AS "t4"
    ) AS "t3"
WHERE (NOT EXISTS((SELECT 1
FROM "public"."Post" AS "t5"
WHERE ("t5"."title" = 'nope'))))
)
SELECT (
    "t6"."__type__",
    "t6"."id"::uuid,
    "t6"."title"::text
) AS result
FROM (
    SELECT 'default::Post'::text AS "__type__", "id", "title" FROM "_nested_dml_0"
    UNION ALL
    SELECT 'default::Note'::text AS "__type__", "id", "title" FROM "_nested_dml_1"
) AS "t6"
