WITH "_for_x" AS (
    SELECT unnest(ARRAY(SELECT v FROM unnest(($1)::text[]) AS _a(v) WHERE v IS DISTINCT FROM NULL))::text AS v
),
"_for_dml__rows" AS (
SELECT uuidv7() AS "id", "_for_x"."v" AS "_outer", "_for_x"."v" AS "title", ('I-' || "_for_x"."v") AS "isbn", (SELECT "t2"."id"
FROM "library"."Author" AS "t2"
WHERE ("t2"."name" = 'New Voice')) AS "author_id"
FROM "_for_x"
),
"_for_dml__ids" AS (
INSERT INTO "library"."Book" ("id", "title", "isbn", "author_id")
SELECT "id", "title", "isbn", "author_id" FROM "_for_dml__rows"
RETURNING *
),
"_for_dml__ml_add_0" AS (
INSERT INTO "library"."Book.tags" ("source", "target", "weight")
SELECT "t0"."id", "_v"."id", "_v"."weight" FROM "_for_dml__ids" AS "t0" JOIN "_for_dml__rows" ON "_for_dml__rows"."id" = "t0"."id" CROSS JOIN LATERAL (SELECT "t1"."id", length("_for_dml__rows"."_outer")::int8 AS "weight" FROM "library"."Tag" AS "t1"
WHERE ("t1"."name" = "_for_dml__rows"."_outer")) AS "_v"
ON CONFLICT ("source", "target") DO UPDATE SET "weight" = EXCLUDED."weight"
RETURNING "source", "target"
)
SELECT (
    'library::Book'::text,
    "id"::uuid
) AS result
FROM "_for_dml__ids"
