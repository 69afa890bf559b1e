WITH
"_nested_dml_0__ids" AS (
SELECT "t0".* FROM "public"."User" AS "t0"
WHERE ("t0"."name" = 'dee')
),
"_nested_dml_0__ml_rm_0" AS (
DELETE FROM "public"."User.friends" AS "_jn"
USING "_nested_dml_0__ids" AS "t0"
WHERE "_jn"."source" = "t0"."id"
  AND "_jn"."target" IN (SELECT "id" FROM (SELECT "t1"."id" FROM "public"."User" AS "t1"
WHERE ("t1"."name" = 'cy')))
RETURNING "_jn"."source", "_jn"."target"
),
"_nested_dml_0" AS (
    SELECT * FROM "_nested_dml_0__ids"
)
SELECT (
    'default::User'::text,
    "t3"."id"::uuid,
    "t3"."name"::text
) AS result
FROM "_nested_dml_0" AS "t2"
JOIN (SELECT * FROM "public"."User.friends" AS "_jw" WHERE ("_jw"."source", "_jw"."target") NOT IN (SELECT "source", "target" FROM "_nested_dml_0__ml_rm_0")) AS "t4" ON "t4"."source" = "t2"."id"
JOIN "public"."User" AS "t3" ON "t3"."id" = "t4"."target"
ORDER BY "t3"."name" ASC
