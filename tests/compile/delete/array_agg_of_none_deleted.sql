WITH
"_nested_dml_0" AS (
    DELETE FROM "public"."Post" AS "t0"
WHERE ("t0"."title" = 'nope')
    RETURNING *
)
SELECT ROW(v) AS result, v FROM (SELECT ARRAY(SELECT (
    'default::Post'::text,
    "t1"."id"::uuid
) FROM "_nested_dml_0" AS "t1") AS v OFFSET 0) AS _scalar
