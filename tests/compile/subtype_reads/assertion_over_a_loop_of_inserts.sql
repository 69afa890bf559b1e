WITH
"_for_n"("v") AS (VALUES ('p1'::text), ('p2'::text)),
"_nested_dml_0__ids" AS (
INSERT INTO "public"."User" ("name")
SELECT "_for_n"."v" FROM "_for_n"
RETURNING *
),
"_nested_dml_0" AS (
    SELECT * FROM "_nested_dml_0__ids"
)
SELECT (
    'default::User'::text,
    "t2"."id"::uuid
) AS result
FROM "_nested_dml_0" AS "t2"
WHERE ("_zorva"."assert_distinct"(ARRAY(SELECT "t1"."id" FROM "_nested_dml_0" AS "t1")) IS NOT NULL)
