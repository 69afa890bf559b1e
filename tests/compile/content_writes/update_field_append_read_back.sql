WITH
"_nested_dml_0__ids" AS (
SELECT "t0".* FROM "public"."User" AS "t0"
WHERE ("t0"."name" = 'dee')
),
"_nested_dml_0__ml_add_0" AS (
INSERT INTO "public"."User.friends" ("source", "target", "since")
SELECT "t0"."id", "_v"."id", "_v"."since" FROM "_nested_dml_0__ids" AS "t0" CROSS JOIN LATERAL (SELECT "t1"."id", 2031 AS "since" FROM "public"."User" AS "t1"
WHERE ("t1"."name" = 'eve')) AS "_v"
ON CONFLICT ("source", "target") DO UPDATE SET "since" = EXCLUDED."since"
RETURNING *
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
JOIN (SELECT * FROM "public"."User.friends" AS "_jw" WHERE ("_jw"."source", "_jw"."target") NOT IN (SELECT "source", "target" FROM "_nested_dml_0__ml_add_0") UNION ALL SELECT * FROM "_nested_dml_0__ml_add_0") AS "t4" ON "t4"."source" = "t2"."id"
JOIN "public"."User" AS "t3" ON "t3"."id" = "t4"."target"
ORDER BY "t3"."name" ASC
