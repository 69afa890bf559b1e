WITH
"_nested_dml_0" AS (
    SELECT * FROM "public"."User" AS "t0"
WHERE ("t0"."name" = 'ann')
),
"_nested_dml_1" AS (
    SELECT * FROM "public"."User" AS "t1"
WHERE ("t1"."name" = 'cy')
)
SELECT (
    'default::User'::text,
    "t2"."id"::uuid,
    "t2"."name"::text
) AS result
FROM (
    SELECT * FROM "_nested_dml_0"
    UNION ALL
    SELECT * FROM "_nested_dml_1"
) AS "t2"
ORDER BY "t2"."name" ASC
