WITH
"b" AS (
    SELECT * FROM "public"."User" AS "t0"
WHERE ("t0"."name" = 'eve')
),
"_for_v" AS (
    SELECT "id" AS v FROM (
    SELECT * FROM "b" AS "t1"
    ) AS _src
),
"_nested_dml_0__ids" AS (
SELECT "t2".*, "_for_v"."v" AS "_iter" FROM "public"."User" AS "t2", "_for_v"
WHERE ("t2"."name" = 'ann')
),
"_nested_dml_0__ml_add_0" AS (
INSERT INTO "public"."User.friends" ("source", "target")
SELECT "_nested_dml_0__ids"."id", "_nested_dml_0__ids"."_iter" FROM "_nested_dml_0__ids"
ON CONFLICT DO NOTHING
RETURNING *
),
"_nested_dml_0" AS (
    SELECT DISTINCT ON ("id") * FROM "_nested_dml_0__ids"
)
SELECT (
    'default::User'::text,
    "t4"."id"::uuid,
    (SELECT count(*) FROM (SELECT ROW() AS result
FROM (SELECT * FROM "public"."User.friends" AS "_jw" WHERE ("_jw"."source", "_jw"."target") NOT IN (SELECT "source", "target" FROM "_nested_dml_0__ml_add_0") UNION ALL SELECT * FROM "_nested_dml_0__ml_add_0") AS "t5"
WHERE ("t5"."source" = "t4"."id")) _agg)
) AS result
FROM "_nested_dml_0" AS "t4"
