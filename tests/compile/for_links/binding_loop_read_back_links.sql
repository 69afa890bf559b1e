WITH
"_for_x" AS (
    SELECT unnest(ARRAY(SELECT v FROM unnest(($1)::text[]) AS _a(v) WHERE v IS DISTINCT FROM NULL))::text AS v
),
"r__ids" AS (
INSERT INTO "library"."Book" ("id", "title", "isbn", "author_id")
SELECT (('00000000-0000-0000-0000-0000000000c' || "_for_x"."v"))::uuid, "_for_x"."v", "_for_x"."v", (SELECT "t2"."id"
FROM "library"."Author" AS "t2"
WHERE ("t2"."name" = 'New Voice')) FROM "_for_x"
RETURNING *
),
"r__ml_add_0" AS (
INSERT INTO "library"."Book.tags" ("source", "target", "weight")
SELECT "t0"."id", "_v"."id", "_v"."weight" FROM "r__ids" AS "t0" CROSS JOIN LATERAL (SELECT "t1"."id", 5 AS "weight" FROM "library"."Tag" AS "t1"
WHERE ("t1"."name" = 'sea')) AS "_v"
ON CONFLICT ("source", "target") DO UPDATE SET "weight" = EXCLUDED."weight"
RETURNING *
),
"r" AS (
    SELECT * FROM "r__ids"
)
SELECT (
    'library::Book'::text,
    "t3"."id"::uuid,
    "t3"."title"::text,
    ARRAY(SELECT ROW(
            'library::Tag'::text,
            "t4"."id"::uuid,
            "t4"."name"::text,
            "jt"."weight"
        )::record
    FROM (SELECT "source", "target", "weight" FROM (SELECT * FROM "library"."Book.tags" AS "_jw" WHERE ("_jw"."source", "_jw"."target") NOT IN (SELECT "source", "target" FROM "r__ml_add_0") UNION ALL SELECT * FROM "r__ml_add_0") AS "_jp" UNION ALL SELECT "source", "target", "weight" FROM "library"."Ebook.tags") AS "jt"
    INNER JOIN "library"."Tag" AS "t4"
    ON "t4".id = "jt".target
    WHERE "jt".source = "t3".id)
) AS result
FROM "r" AS "t3"
ORDER BY "t3"."title" ASC
