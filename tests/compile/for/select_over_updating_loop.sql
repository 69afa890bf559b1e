WITH
"_for_x"("v") AS (VALUES (2::int8), (30::int8)),
"_nested_dml_0__ids" AS (
UPDATE "public"."User" AS "t0"
SET "name" = ("t0"."name" || '!')
FROM "_for_x"
WHERE ("t0"."age" = "_for_x"."v")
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
