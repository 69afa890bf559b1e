WITH "_for_b" AS (
SELECT * FROM (SELECT *, count(*) OVER (PARTITION BY "v") AS "_times" FROM (
    SELECT jsonb_array_elements(($1)::jsonb)::jsonb AS v
) AS "_for_b") AS "_for_b"
WHERE _zorva.assert("_for_b"."_times" = 1, 'for-loop over a repeated value: its body nests a statement joined back to each iteration by the value, so each value may appear only once')
),
"_nested_dml_0__rows" AS (
SELECT uuidv7() AS "id", "_for_b"."v" AS "_outer", ((("_for_b"."v"->'tag')) #>> '{}')::text AS "name"
FROM "_for_b"
),
"_nested_dml_0__ids" AS (
INSERT INTO "library"."Tag" ("id", "name")
SELECT "id", "name" FROM (
SELECT "_proposed".*, count(*) OVER (PARTITION BY "_proposed"."name") AS "_times"
FROM (
SELECT "id", "name" FROM "_nested_dml_0__rows"
) AS "_proposed"("id", "name")
) AS "_proposed"
WHERE CASE WHEN "_times" = 1 THEN TRUE ELSE "_zorva".assert(FALSE, 'object of library::Tag with name ' || quote_nullable("_proposed"."name"::text) || ' is written by more than one iteration of the for loop: nothing was written') END ON CONFLICT ("name") DO UPDATE SET "id" = "Tag"."id"
RETURNING *
),
"_nested_dml_0" AS (
SELECT "_nested_dml_0__ids".*, "_nested_dml_0__rows"."_outer" AS "_outer___nested_dml_0" FROM "_nested_dml_0__ids" JOIN "_nested_dml_0__rows" ON ("_nested_dml_0__rows"."id" = "_nested_dml_0__ids"."id" OR ("_nested_dml_0__rows"."name" = "_nested_dml_0__ids"."name"))
),
"_for_dml__rows" AS (
SELECT uuidv7() AS "id", "_for_b"."v" AS "_outer", ((("_for_b"."v"->'title')) #>> '{}')::text AS "title", ((("_for_b"."v"->'isbn')) #>> '{}')::text AS "isbn", 1 AS "year", (SELECT "t2"."id"
FROM "library"."Author" AS "t2"
WHERE ("t2"."name" = 'New Voice')) AS "author_id"
FROM "_for_b"
),
"_for_dml__ids" AS (
INSERT INTO "library"."Book" ("id", "title", "isbn", "year", "author_id")
SELECT "id", "title", "isbn", "year", "author_id" FROM "_for_dml__rows"
RETURNING *
),
"_for_dml__ml_add_0" AS (
INSERT INTO "library"."Book.tags" ("source", "target", "weight")
SELECT "_src"."id", "_tgt"."id", (((("_src"."_outer"->'w')) #>> '{}')::int8 + "t0"."year") AS "weight" FROM "_for_dml__rows" AS "_src" JOIN "_for_dml__ids" AS "t0" ON "t0"."id" = "_src"."id" JOIN "_nested_dml_0" AS "_tgt" ON "_tgt"."_outer___nested_dml_0" = "_src"."_outer"
ON CONFLICT ("source", "target") DO UPDATE SET "weight" = EXCLUDED."weight"
RETURNING "source", "target"
)
SELECT (
    'library::Book'::text,
    "id"::uuid
) AS result
FROM "_for_dml__ids"
