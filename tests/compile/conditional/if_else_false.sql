WITH
"_nested_dml_0" AS (
    SELECT * FROM "public"."Post" AS "t0"
WHERE $1
),
"_nested_dml_1" AS (
    SELECT * FROM "public"."Note" AS "t1"
WHERE (NOT $1)
)
SELECT (
    "t2"."__type__",
    "t2"."id"::uuid,
    "t2"."title"::text
) AS result
FROM (
    SELECT 'default::Post'::text AS "__type__", "id", "title" FROM "_nested_dml_0"
    UNION ALL
    SELECT 'default::Note'::text AS "__type__", "id", "title" FROM "_nested_dml_1"
) AS "t2"
