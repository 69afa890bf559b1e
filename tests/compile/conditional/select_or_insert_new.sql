WITH
"_nested_dml_0" AS (
    SELECT * FROM "public"."User" AS "t0"
WHERE (("t0"."email" = $1) AND EXISTS((SELECT 1
FROM "public"."User" AS "t1"
WHERE ("t1"."email" = $1))))
),
"_nested_dml_1" AS (
    INSERT INTO "public"."User" ("name", "email") SELECT $2, $1 WHERE (NOT EXISTS((SELECT 1
FROM "public"."User" AS "t3"
WHERE ("t3"."email" = $1))))
    RETURNING *
),
"u" AS (
    SELECT * FROM (
    SELECT * FROM "_nested_dml_0"
    UNION ALL
    SELECT * FROM "_nested_dml_1"
    ) AS "t4"
)
SELECT (
    'default::User'::text,
    "t5"."id"::uuid,
    "t5"."name"::text
) AS result
FROM "u" AS "t5"
