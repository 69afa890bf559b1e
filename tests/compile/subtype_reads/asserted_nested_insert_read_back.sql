WITH
"_nested_dml_0" AS (
    INSERT INTO "public"."User" (
    "name"
    ) VALUES (
    'n1x'
    )
    RETURNING *
),
"_nested_dml_1__ids" AS (
INSERT INTO "public"."User" ("name") SELECT 'n1'
RETURNING *
),
"_nested_dml_1__ml_add_0" AS (
INSERT INTO "public"."User.friends" ("source", "target")
SELECT "t0"."id", "_v"."id" FROM "_nested_dml_1__ids" AS "t0" CROSS JOIN LATERAL (SELECT unnest("_zorva"."assert_distinct"(ARRAY(SELECT "_v"."id" FROM (SELECT "_s"."id" FROM "_nested_dml_0" AS "_s") AS "_v"))) AS "id") AS "_v"
ON CONFLICT DO NOTHING
RETURNING *
),
"_nested_dml_1" AS (
    SELECT * FROM "_nested_dml_1__ids"
)
SELECT ROW("t3"."name") AS result
FROM "_nested_dml_1" AS "t2"
JOIN (SELECT "source", "target" FROM (SELECT * FROM "public"."User.friends" AS "_jw" WHERE ("_jw"."source", "_jw"."target") NOT IN (SELECT "source", "target" FROM "_nested_dml_1__ml_add_0") UNION ALL SELECT * FROM "_nested_dml_1__ml_add_0") AS "_jp" UNION ALL SELECT "source", "target" FROM "public"."Admin.friends") AS "t4" ON "t4"."source" = "t2"."id"
JOIN "_nested_dml_0" AS "t3" ON "t3"."id" = "t4"."target"
