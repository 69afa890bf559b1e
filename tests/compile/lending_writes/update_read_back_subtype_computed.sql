WITH
"_dml__u0__ids" AS (
SELECT "t1".* FROM "library"."Book" AS "t1"
WHERE ("t1"."isbn" = 'E-1')
),
"_dml__u0__ml_add_0" AS (
INSERT INTO "library"."Book.tags" ("source", "target", "weight")
SELECT "t1"."id", "_v"."id", "_v"."weight" FROM "_dml__u0__ids" AS "t1" CROSS JOIN LATERAL (SELECT "t2"."id", 9 AS "weight" FROM "library"."Tag" AS "t2"
WHERE ("t2"."name" = 'sea')) AS "_v"
ON CONFLICT ("source", "target") DO UPDATE SET "weight" = EXCLUDED."weight"
RETURNING *
),
"_dml__u0" AS (
    SELECT * FROM "_dml__u0__ids"
),
"_dml__u1__ids" AS (
SELECT "t1".* FROM "library"."Ebook" AS "t1"
WHERE ("t1"."isbn" = 'E-1')
),
"_dml__u1__ml_add_0" AS (
INSERT INTO "library"."Ebook.tags" ("source", "target", "weight")
SELECT "t1"."id", "_v"."id", "_v"."weight" FROM "_dml__u1__ids" AS "t1" CROSS JOIN LATERAL (SELECT "t2"."id", 9 AS "weight" FROM "library"."Tag" AS "t2"
WHERE ("t2"."name" = 'sea')) AS "_v"
ON CONFLICT ("source", "target") DO UPDATE SET "weight" = EXCLUDED."weight"
RETURNING *
),
"_dml__u1" AS (
    SELECT * FROM "_dml__u1__ids"
),
"_dml" AS (
SELECT 'library::Book'::text AS "__type__", "id", "title", "isbn", "year", "summary", "author_id" FROM "_dml__u0"
UNION ALL
SELECT 'library::Ebook'::text AS "__type__", "id", "title", "isbn", "year", "summary", "author_id" FROM "_dml__u1"
)
SELECT (
    "t0"."__type__",
    "t0"."id"::uuid,
    "t0"."title"::text,
    (SELECT count(*) FROM (SELECT ROW() AS result
FROM (SELECT "source", "target", "weight" FROM (SELECT * FROM "library"."Book.tags" AS "_jw" WHERE ("_jw"."source", "_jw"."target") NOT IN (SELECT "source", "target" FROM "_dml__u0__ml_add_0") UNION ALL SELECT * FROM "_dml__u0__ml_add_0") AS "_jp" UNION ALL SELECT "source", "target", "weight" FROM (SELECT * FROM "library"."Ebook.tags" AS "_jw" WHERE ("_jw"."source", "_jw"."target") NOT IN (SELECT "source", "target" FROM "_dml__u1__ml_add_0") UNION ALL SELECT * FROM "_dml__u1__ml_add_0") AS "_jp") AS "t3"
WHERE ("t3"."source" = "t0"."id")) _agg),
    ('sea' = ANY(ARRAY(SELECT "t5"."name" FROM (SELECT (t0).*) AS "t4"
JOIN (SELECT "source", "target", "weight" FROM (SELECT * FROM "library"."Book.tags" AS "_jw" WHERE ("_jw"."source", "_jw"."target") NOT IN (SELECT "source", "target" FROM "_dml__u0__ml_add_0") UNION ALL SELECT * FROM "_dml__u0__ml_add_0") AS "_jp" UNION ALL SELECT "source", "target", "weight" FROM (SELECT * FROM "library"."Ebook.tags" AS "_jw" WHERE ("_jw"."source", "_jw"."target") NOT IN (SELECT "source", "target" FROM "_dml__u1__ml_add_0") UNION ALL SELECT * FROM "_dml__u1__ml_add_0") AS "_jp") AS "t6" ON "t6"."source" = "t4"."id"
JOIN "library"."Tag" AS "t5" ON "t5"."id" = "t6"."target"
WHERE ("t4"."id" = "t0"."id"))))
) AS result
FROM "_dml" AS "t0"
