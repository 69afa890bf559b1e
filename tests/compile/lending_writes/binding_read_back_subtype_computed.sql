WITH
"w__u0__ids" AS (
SELECT "t0".* FROM "library"."Book" AS "t0"
WHERE ("t0"."isbn" = 'E-1')
),
"w__u0__clr_0" AS (
DELETE FROM "library"."Book.tags" AS "_jn" WHERE "source" IN (SELECT id FROM "w__u0__ids") AND NOT EXISTS (SELECT 1 FROM "w__u0__ids" AS "t0" CROSS JOIN LATERAL (SELECT "t1"."id" FROM "library"."Tag" AS "t1"
WHERE ("t1"."name" = 'mystery')) AS "_v" WHERE "t0"."id" = "_jn"."source" AND "_v"."id" = "_jn"."target")
),
"w__u0__ml_rep_0" AS (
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
WHERE ("t0"."isbn" = 'E-1')
),
"w__u1__clr_0" AS (
DELETE FROM "library"."Ebook.tags" AS "_jn" WHERE "source" IN (SELECT id FROM "w__u1__ids") AND NOT EXISTS (SELECT 1 FROM "w__u1__ids" AS "t0" CROSS JOIN LATERAL (SELECT "t1"."id" FROM "library"."Tag" AS "t1"
WHERE ("t1"."name" = 'mystery')) AS "_v" WHERE "t0"."id" = "_jn"."source" AND "_v"."id" = "_jn"."target")
),
"w__u1__ml_rep_0" AS (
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
    "t2"."__type__",
    "t2"."id"::uuid,
    "t2"."title"::text,
    ARRAY(SELECT "t4"."name" FROM (SELECT (t2).*) AS "t3"
JOIN (SELECT "source", "target", "weight" FROM (SELECT * FROM "library"."Book.tags" AS "_jw" WHERE "_jw"."source" NOT IN (SELECT "id" FROM "w__u0__ids") AND ("_jw"."source", "_jw"."target") NOT IN (SELECT "source", "target" FROM "w__u0__ml_rep_0") UNION ALL SELECT * FROM "w__u0__ml_rep_0") AS "_jp" UNION ALL SELECT "source", "target", "weight" FROM (SELECT * FROM "library"."Ebook.tags" AS "_jw" WHERE "_jw"."source" NOT IN (SELECT "id" FROM "w__u1__ids") AND ("_jw"."source", "_jw"."target") NOT IN (SELECT "source", "target" FROM "w__u1__ml_rep_0") UNION ALL SELECT * FROM "w__u1__ml_rep_0") AS "_jp") AS "t5" ON "t5"."source" = "t3"."id"
JOIN "library"."Tag" AS "t4" ON "t4"."id" = "t5"."target"
WHERE ("t3"."id" = "t2"."id"))
) AS result
FROM "w" AS "t2"
