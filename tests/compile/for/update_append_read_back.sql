WITH
"_for_x"("v") AS (VALUES ('bob'::text), ('cy'::text)),
"_nested_dml_1__ids" AS (
SELECT "t0".*, "_for_x"."v" AS "_iter", uuidv7() AS "_new_0" FROM "public"."User" AS "t0", "_for_x"
WHERE ("t0"."name" = "_for_x"."v")
),
"_nested_dml_1__ml_ins_0" AS (
INSERT INTO "public"."User" ("id", "name")
SELECT DISTINCT ON ("_nested_dml_1__ids"."_new_0") "_nested_dml_1__ids"."_new_0", ("_for_x"."v" || '?') FROM "_nested_dml_1__ids", "_for_x"
WHERE "_nested_dml_1__ids"."_iter" = "_for_x"."v"
RETURNING *
),
"_nested_dml_1__ml_add_0" AS (
INSERT INTO "public"."User.friends" ("source", "target")
SELECT "_nested_dml_1__ids"."id", "_nested_dml_1__ids"."_new_0" FROM "_nested_dml_1__ids"
ON CONFLICT DO NOTHING
RETURNING *
),
"_nested_dml_1" AS (
    SELECT DISTINCT ON ("id") * FROM "_nested_dml_1__ids"
)
SELECT (
    'default::User'::text,
    "t2"."id"::uuid,
    "t2"."name"::text,
    ARRAY(SELECT "t4"."name" FROM (SELECT (t2).*) AS "t3"
JOIN (SELECT * FROM "public"."User.friends" AS "_jw" WHERE ("_jw"."source", "_jw"."target") NOT IN (SELECT "source", "target" FROM "_nested_dml_1__ml_add_0") UNION ALL SELECT * FROM "_nested_dml_1__ml_add_0") AS "t5" ON "t5"."source" = "t3"."id"
JOIN (SELECT * FROM "public"."User" AS "_jw" WHERE "_jw"."id" NOT IN (SELECT "id" FROM "_nested_dml_1__ml_ins_0") UNION ALL SELECT * FROM "_nested_dml_1__ml_ins_0") AS "t4" ON "t4"."id" = "t5"."target"
WHERE ("t3"."id" = "t2"."id")),
    (SELECT count(*) FROM (SELECT ROW() AS result
FROM (SELECT * FROM "public"."User.friends" AS "_jw" WHERE ("_jw"."source", "_jw"."target") NOT IN (SELECT "source", "target" FROM "_nested_dml_1__ml_add_0") UNION ALL SELECT * FROM "_nested_dml_1__ml_add_0") AS "t6"
WHERE ("t6"."source" = "t2"."id")) _agg)
) AS result
FROM "_nested_dml_1" AS "t2"
ORDER BY "t2"."name" ASC
