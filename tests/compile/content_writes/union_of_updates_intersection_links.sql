WITH
"_nested_dml_0__ids" AS (
SELECT "t0".* FROM "public"."Post" AS "t0"
WHERE ("t0"."title" = 'Hello')
),
"_nested_dml_0__clr_0" AS (
DELETE FROM "public"."Tagging" AS "_jn" WHERE "post_id" IN (SELECT id FROM "_nested_dml_0__ids") AND NOT EXISTS (SELECT 1 FROM "_nested_dml_0__ids" AS "t0" CROSS JOIN LATERAL (SELECT "t1"."id" FROM "public"."Tag" AS "t1"
WHERE ("t1"."name" = 'blue')) AS "_v" WHERE "t0"."id" = "_jn"."post_id" AND "_v"."id" = "_jn"."tag_id")
),
"_nested_dml_0__ml_rep_0" AS (
INSERT INTO "public"."Tagging" ("post_id", "tag_id", "weight")
SELECT "t0"."id", "_v"."id", "_v"."weight" FROM "_nested_dml_0__ids" AS "t0" CROSS JOIN LATERAL (SELECT "t1"."id", 3 AS "weight" FROM "public"."Tag" AS "t1"
WHERE ("t1"."name" = 'blue')) AS "_v"
ON CONFLICT ("post_id", "tag_id") DO UPDATE SET "weight" = EXCLUDED."weight"
RETURNING *
),
"_nested_dml_0" AS (
    SELECT * FROM "_nested_dml_0__ids"
),
"_nested_dml_1" AS (
    UPDATE "public"."Comment" AS "t2"
    SET
    "post_id" = (SELECT "t3"."id"
FROM "public"."Post" AS "t3"
WHERE ("t3"."title" = 'Draft'))
WHERE ("t2"."title" = 'Ok')
    RETURNING "t2".*
)
SELECT (
    "t4"."__type__",
    "t4"."id"::uuid,
    "t4"."title"::text,
    (SELECT (
    'default::Post'::text,
    "t7"."id"::uuid,
    "t7"."title"::text
)
FROM (SELECT (t4).*) AS "t5"
JOIN (SELECT * FROM "public"."Comment" AS "_jw" WHERE "_jw"."id" NOT IN (SELECT "id" FROM "_nested_dml_1") UNION ALL SELECT * FROM "_nested_dml_1") AS "t6" ON "t5"."id" = "t6"."id"
JOIN "public"."Post" AS "t7" ON "t6"."post_id" = "t7"."id"
WHERE ("t5"."id" = "t4"."id")),
    (SELECT "t9"."title"
FROM (SELECT * FROM "public"."Comment" AS "_jw" WHERE "_jw"."id" NOT IN (SELECT "id" FROM "_nested_dml_1") UNION ALL SELECT * FROM "_nested_dml_1") AS "t8"
JOIN "public"."Post" AS "t9" ON "t8"."post_id" = "t9"."id"
WHERE ("t8"."id" = "t4"."id")),
    ARRAY(SELECT "t11"."name" FROM (SELECT * FROM "public"."Post" AS "_jw" WHERE "_jw"."id" NOT IN (SELECT "id" FROM "_nested_dml_0") UNION ALL SELECT * FROM "_nested_dml_0") AS "t10"
JOIN (SELECT * FROM "public"."Tagging" AS "_jw" WHERE "_jw"."post_id" NOT IN (SELECT "id" FROM "_nested_dml_0__ids") AND ("_jw"."post_id", "_jw"."tag_id") NOT IN (SELECT "post_id", "tag_id" FROM "_nested_dml_0__ml_rep_0") UNION ALL SELECT * FROM "_nested_dml_0__ml_rep_0") AS "t12" ON "t12"."post_id" = "t10"."id"
JOIN "public"."Tag" AS "t11" ON "t11"."id" = "t12"."tag_id"
WHERE ("t10"."id" = "t4"."id"))
) AS result
FROM (
    SELECT 'default::Post'::text AS "__type__", "id", "title", "created", "author_id" FROM "_nested_dml_0"
    UNION ALL
    SELECT 'default::Comment'::text AS "__type__", "id", "title", "created", "author_id" FROM "_nested_dml_1"
) AS "t4"
ORDER BY "t4"."title" ASC
