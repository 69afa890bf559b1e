WITH
"_nested_dml_0__ids" AS (
SELECT "t0".* FROM "public"."User" AS "t0"
WHERE ("t0"."name" = 'ann')
),
"_nested_dml_0__clr_0" AS (
DELETE FROM "public"."User.friends" AS "_jn" WHERE "source" IN (SELECT id FROM "_nested_dml_0__ids") AND NOT EXISTS (SELECT 1 FROM "_nested_dml_0__ids" AS "t0" CROSS JOIN LATERAL (SELECT "t1"."id" FROM "public"."User" AS "t1"
WHERE ("t1"."name" = 'eve')) AS "_v" WHERE "t0"."id" = "_jn"."source" AND "_v"."id" = "_jn"."target")
),
"_nested_dml_0__ml_rep_0" AS (
INSERT INTO "public"."User.friends" ("source", "target")
SELECT "t0"."id", "_v"."id" FROM "_nested_dml_0__ids" AS "t0" CROSS JOIN LATERAL (SELECT "t1"."id" FROM "public"."User" AS "t1"
WHERE ("t1"."name" = 'eve')) AS "_v"
ON CONFLICT ("source", "target") DO UPDATE SET "source" = EXCLUDED."source"
RETURNING *
),
"_nested_dml_0" AS (
    SELECT * FROM "_nested_dml_0__ids"
),
"_nested_dml_1__ids" AS (
SELECT "t2".* FROM "public"."User" AS "t2"
WHERE ("t2"."name" = 'bob')
),
"_nested_dml_1__ml_add_0" AS (
INSERT INTO "public"."User.friends" ("source", "target")
SELECT "t2"."id", "_v"."id" FROM "_nested_dml_1__ids" AS "t2" CROSS JOIN LATERAL (SELECT "t3"."id" FROM "public"."User" AS "t3"
WHERE ("t3"."name" = 'cy')) AS "_v"
ON CONFLICT DO NOTHING
RETURNING *
),
"_nested_dml_1" AS (
    SELECT * FROM "_nested_dml_1__ids"
)
SELECT (
    'default::User'::text,
    "t4"."id"::uuid,
    "t4"."name"::text,
    ARRAY(SELECT "t6"."name" FROM (SELECT (t4).*) AS "t5"
JOIN (SELECT * FROM "public"."User.friends" AS "_jw" WHERE "_jw"."source" NOT IN (SELECT "id" FROM "_nested_dml_0__ids") AND ("_jw"."source", "_jw"."target") NOT IN (SELECT "source", "target" FROM "_nested_dml_0__ml_rep_0" UNION ALL SELECT "source", "target" FROM "_nested_dml_1__ml_add_0") UNION ALL SELECT * FROM "_nested_dml_0__ml_rep_0" UNION ALL SELECT * FROM "_nested_dml_1__ml_add_0") AS "t7" ON "t7"."source" = "t5"."id"
JOIN "public"."User" AS "t6" ON "t6"."id" = "t7"."target"
WHERE ("t5"."id" = "t4"."id")
ORDER BY "t6"."name" ASC)
) AS result
FROM (
    SELECT * FROM "_nested_dml_0"
    UNION ALL
    SELECT * FROM "_nested_dml_1"
) AS "t4"
ORDER BY "t4"."name" ASC
