WITH "__global__default::current_user" AS (SELECT $1::text AS "value"),
     "__global__default::me_id" AS (
WITH
"_nested_dml_0" AS (
    SELECT * FROM "public"."User" AS "t1"
WHERE ("t1"."name" = ($1::text))
LIMIT 1
)
SELECT "t2"."id" AS "value"
FROM "_nested_dml_0" AS "t2"
)
SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text
) AS result
FROM "public"."User" AS "t0"
WHERE ("t0"."id" = ANY(ARRAY(SELECT "t3"."value" FROM "__global__default::me_id" AS "t3")))
