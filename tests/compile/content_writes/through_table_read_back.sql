WITH
"_nested_dml_0__ids" AS (
SELECT "t0".* FROM "public"."Post" AS "t0"
WHERE ("t0"."title" = 'Hello')
),
"_nested_dml_0__ml_add_0" AS (
INSERT INTO "public"."Tagging" ("post_id", "tag_id", "weight")
SELECT "t0"."id", "_v"."id", "_v"."weight" FROM "_nested_dml_0__ids" AS "t0" CROSS JOIN LATERAL (SELECT "t1"."id", 5 AS "weight" FROM "public"."Tag" AS "t1"
WHERE ("t1"."name" = 'green')) AS "_v"
ON CONFLICT ("post_id", "tag_id") DO UPDATE SET "weight" = EXCLUDED."weight"
RETURNING *
),
"_nested_dml_0" AS (
    SELECT * FROM "_nested_dml_0__ids"
)
SELECT (
    'default::Tag'::text,
    "t3"."id"::uuid,
    "t3"."name"::text,
    "t4"."weight"
) AS result
FROM "_nested_dml_0" AS "t2"
JOIN (SELECT * FROM "public"."Tagging" AS "_jw" WHERE ("_jw"."post_id", "_jw"."tag_id") NOT IN (SELECT "post_id", "tag_id" FROM "_nested_dml_0__ml_add_0") UNION ALL SELECT * FROM "_nested_dml_0__ml_add_0") AS "t4" ON "t4"."post_id" = "t2"."id"
JOIN "public"."Tag" AS "t3" ON "t3"."id" = "t4"."tag_id"
ORDER BY "t3"."name" ASC
