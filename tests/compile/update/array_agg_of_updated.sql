WITH
"_nested_dml_0" AS (
    UPDATE "public"."User" AS "t0"
    SET
    "age" = 5
WHERE ("t0"."age" > 1)
    RETURNING "t0".*
)
SELECT ROW(v) AS result, v FROM (SELECT ARRAY(SELECT (
    'default::User'::text,
    "t1"."id"::uuid
) FROM "_nested_dml_0" AS "t1") AS v OFFSET 0) AS _scalar
