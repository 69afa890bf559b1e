WITH
"_nested_dml_0" AS (
    SELECT * FROM (
    SELECT * FROM "public"."User" AS "t1"
WHERE ("t1"."email" = $1)
    ) AS "t0"
WHERE EXISTS((SELECT 1
FROM "public"."User" AS "t2"
WHERE ("t2"."email" = $1)))
),
"_nested_dml_1" AS (
    INSERT INTO "public"."User" ("name", "email") SELECT $2, $1 WHERE (NOT EXISTS((SELECT 1
FROM "public"."User" AS "t4"
WHERE ("t4"."email" = $1))))
    RETURNING *
),
"u" AS (
    SELECT * FROM (
    SELECT * FROM "_nested_dml_0"
    UNION ALL
    SELECT * FROM "_nested_dml_1"
    ) AS "t5"
)
SELECT (
    "t6"."id"::uuid,
    "t6"."name"::text
) AS result
FROM "u" AS "t6"
