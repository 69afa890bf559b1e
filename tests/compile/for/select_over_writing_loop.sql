WITH
"_for_x"("v") AS (VALUES (1::int8), (2::int8)),
"_nested_dml_0__ids" AS (
INSERT INTO "public"."User" ("name")
SELECT ('w' || ("_for_x"."v")::text) FROM "_for_x"
RETURNING *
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
ORDER BY "t1"."name" ASC
