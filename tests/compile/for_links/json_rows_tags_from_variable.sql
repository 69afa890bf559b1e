WITH "_for_b" AS (
    SELECT jsonb_array_elements(($1)::jsonb)::jsonb AS v
),
"_for_dml__rows" AS (
SELECT uuidv7() AS "id", "_for_b"."v" AS "_outer", ((("_for_b"."v"->'title')) #>> '{}')::text AS "title", ((("_for_b"."v"->'isbn')) #>> '{}')::text AS "isbn", (SELECT "t3"."id"
FROM "library"."Author" AS "t3"
WHERE ("t3"."name" = 'New Voice')) AS "author_id"
FROM "_for_b"
),
"_for_dml__ids" AS (
INSERT INTO "library"."Book" ("id", "title", "isbn", "author_id")
SELECT "id", "title", "isbn", "author_id" FROM "_for_dml__rows"
RETURNING *
),
"_for_dml__ml_add_0" AS (
INSERT INTO "library"."Book.tags" ("source", "target")
SELECT "t0"."id", "_v"."id" FROM "_for_dml__ids" AS "t0" JOIN "_for_dml__rows" ON "_for_dml__rows"."id" = "t0"."id" CROSS JOIN LATERAL (SELECT "t1"."id" FROM "library"."Tag" AS "t1"
WHERE ("t1"."name" = ANY(ARRAY(SELECT (("t2"."v") #>> '{}')::text FROM unnest(ARRAY(SELECT jsonb_array_elements(("_for_dml__rows"."_outer"->'tags')))) AS "t2"("v"))))) AS "_v"
ON CONFLICT DO NOTHING
RETURNING "source", "target"
)
SELECT (
    'library::Book'::text,
    "id"::uuid
) AS result
FROM "_for_dml__ids"
