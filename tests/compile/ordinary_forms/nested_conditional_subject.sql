WITH
"_nested_dml_0" AS (
    SELECT * FROM "public"."Tag" AS "t0"
WHERE FALSE
),
"_nested_dml_1" AS (
    SELECT * FROM "public"."Tag" AS "t1"
WHERE (TRUE AND (NOT FALSE))
),
"_nested_dml_2" AS (
    SELECT * FROM "public"."Tag" AS "t2"
WHERE ((NOT TRUE) AND (NOT FALSE))
)
SELECT (
    'default::Tag'::text,
    "t3"."id"::uuid,
    "t3"."name"::text
) AS result
FROM (
    SELECT * FROM "_nested_dml_0"
    UNION ALL
    SELECT * FROM "_nested_dml_1"
    UNION ALL
    SELECT * FROM "_nested_dml_2"
) AS "t3"
