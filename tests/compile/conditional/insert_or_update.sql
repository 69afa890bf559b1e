WITH
"_nested_dml_0" AS (
    INSERT INTO "public"."User" ("name") SELECT 'i' WHERE $1
    RETURNING *
),
"_nested_dml_1" AS (
    UPDATE "public"."User" AS "t1"
    SET
    "age" = 9
WHERE (("t1"."name" = 'cy') AND (NOT $1))
    RETURNING "t1".*
)
SELECT (
    'default::User'::text,
    "t2"."id"::uuid
) AS result
FROM (
    SELECT * FROM "_nested_dml_0"
    UNION ALL
    SELECT * FROM "_nested_dml_1"
) AS "t2"
