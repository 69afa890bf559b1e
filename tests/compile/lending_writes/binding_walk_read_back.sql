WITH
"w__u0__ids" AS (
SELECT "t0".* FROM "library"."Book" AS "t0"
WHERE ("t0"."isbn" = 'B-2')
),
"w__u0__ml_add_0" AS (
INSERT INTO "library"."Book.tags" ("source", "target", "weight")
SELECT "t0"."id", "_v"."id", "_v"."weight" FROM "w__u0__ids" AS "t0" CROSS JOIN LATERAL (SELECT "t1"."id", 4 AS "weight" FROM "library"."Tag" AS "t1"
WHERE ("t1"."name" = 'mystery')) AS "_v"
ON CONFLICT ("source", "target") DO UPDATE SET "weight" = EXCLUDED."weight"
RETURNING *
),
"w__u0" AS (
    SELECT * FROM "w__u0__ids"
),
"w__u1__ids" AS (
SELECT "t0".* FROM "library"."Ebook" AS "t0"
WHERE ("t0"."isbn" = 'B-2')
),
"w__u1__ml_add_0" AS (
INSERT INTO "library"."Ebook.tags" ("source", "target", "weight")
SELECT "t0"."id", "_v"."id", "_v"."weight" FROM "w__u1__ids" AS "t0" CROSS JOIN LATERAL (SELECT "t1"."id", 4 AS "weight" FROM "library"."Tag" AS "t1"
WHERE ("t1"."name" = 'mystery')) AS "_v"
ON CONFLICT ("source", "target") DO UPDATE SET "weight" = EXCLUDED."weight"
RETURNING *
),
"w__u1" AS (
    SELECT * FROM "w__u1__ids"
),
"w" AS (
SELECT 'library::Book'::text AS "__type__", "id", "title", "isbn", "year", "summary", "author_id" FROM "w__u0"
UNION ALL
SELECT 'library::Ebook'::text AS "__type__", "id", "title", "isbn", "year", "summary", "author_id" FROM "w__u1"
)
SELECT (
    'library::Tag'::text,
    "t3"."id"::uuid,
    "t3"."name"::text,
    "t4"."weight"
) AS result
FROM "w" AS "t2"
JOIN (SELECT "source", "target", "weight" FROM (SELECT * FROM "library"."Book.tags" AS "_jw" WHERE ("_jw"."source", "_jw"."target") NOT IN (SELECT "source", "target" FROM "w__u0__ml_add_0") UNION ALL SELECT * FROM "w__u0__ml_add_0") AS "_jp" UNION ALL SELECT "source", "target", "weight" FROM (SELECT * FROM "library"."Ebook.tags" AS "_jw" WHERE ("_jw"."source", "_jw"."target") NOT IN (SELECT "source", "target" FROM "w__u1__ml_add_0") UNION ALL SELECT * FROM "w__u1__ml_add_0") AS "_jp") AS "t4" ON "t4"."source" = "t2"."id"
JOIN "library"."Tag" AS "t3" ON "t3"."id" = "t4"."target"
