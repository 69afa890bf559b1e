WITH
"_nested_dml_0" AS (
    INSERT INTO "public"."User" (
    "id",
    "name"
    ) VALUES (
    ('00000000-0000-0000-0000-0000000000e1')::uuid,
    'eve'
    )
    RETURNING *
),
"_nested_dml_1__ids" AS (
INSERT INTO "public"."User" ("name") SELECT 'dan'
RETURNING *
),
"_nested_dml_1__ml_add_0" AS (
INSERT INTO "public"."User.friends" ("source", "target")
SELECT "t0"."id", "_v"."id" FROM "_nested_dml_1__ids" AS "t0" CROSS JOIN "_nested_dml_0" AS "_v"
ON CONFLICT DO NOTHING
RETURNING *
),
"_nested_dml_1" AS (
    SELECT * FROM "_nested_dml_1__ids"
)
SELECT (
    'default::User'::text,
    "t3"."id"::uuid,
    "t3"."name"::text
) AS result
FROM "_nested_dml_1" AS "t2"
JOIN (SELECT * FROM "public"."User.friends" AS "_jw" WHERE ("_jw"."source", "_jw"."target") NOT IN (SELECT "source", "target" FROM "_nested_dml_1__ml_add_0") UNION ALL SELECT * FROM "_nested_dml_1__ml_add_0") AS "t4" ON "t4"."source" = "t2"."id"
JOIN (SELECT * FROM "public"."User" AS "_jw" WHERE "_jw"."id" NOT IN (SELECT "id" FROM "_nested_dml_0") UNION ALL SELECT * FROM "_nested_dml_0") AS "t3" ON "t3"."id" = "t4"."target"
