WITH
"_for_x"("v") AS (VALUES (2::int8), (30::int8)),
"_nested_dml_0__ids" AS (
MERGE INTO "public"."User" AS "t0"
USING "_for_x"
ON ("t0"."age" = "_for_x"."v")
WHEN MATCHED THEN UPDATE SET "name" = ("t0"."name" || '!')
RETURNING "t0".*
),
"_nested_dml_0" AS (
    SELECT * FROM "_nested_dml_0__ids"
)
SELECT (
    'default::User'::text,
    "t1"."id"::uuid,
    "t1"."name"::text
) AS result
FROM "_nested_dml_0" AS "t1"
