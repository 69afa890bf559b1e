WITH
"_nested_dml_0" AS (
    SELECT * FROM "public"."User" AS "t0"
WHERE EXISTS((SELECT 1
FROM "public"."User" AS "t1"))
),
"_nested_dml_1" AS (
    SELECT * FROM "public"."Post" AS "t2"
WHERE (NOT EXISTS((SELECT 1
FROM "public"."User" AS "t3")))
)
SELECT (
    "t4"."__type__",
    "t4"."id"::uuid
) AS result
FROM (
    SELECT 'default::User'::text AS "__type__", "id" FROM "_nested_dml_0"
    UNION ALL
    SELECT 'default::Post'::text AS "__type__", "id" FROM "_nested_dml_1"
) AS "t4"
