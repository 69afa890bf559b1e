WITH
"_nested_dml_0" AS (
    SELECT * FROM "public"."Tag" AS "t0"
WHERE FALSE
),
"_nested_dml_1" AS (
    SELECT * FROM "public"."Tag" AS "t1"
WHERE ((("t1"."name" = 'none') AND EXISTS((SELECT 1
FROM "public"."Tag" AS "t2"
WHERE ("t2"."name" = 'none')))) AND (NOT FALSE))
),
"_nested_dml_2" AS (
    SELECT * FROM "public"."Tag" AS "t3"
WHERE ((("t3"."name" = 'red') AND (NOT EXISTS((SELECT 1
FROM "public"."Tag" AS "t4"
WHERE ("t4"."name" = 'none'))))) AND (NOT FALSE))
)
SELECT (
    'default::Tag'::text,
    "t5"."id"::uuid,
    "t5"."name"::text
) AS result
FROM (
    SELECT * FROM "_nested_dml_0"
    UNION ALL
    SELECT * FROM "_nested_dml_1"
    UNION ALL
    SELECT * FROM "_nested_dml_2"
) AS "t5"
