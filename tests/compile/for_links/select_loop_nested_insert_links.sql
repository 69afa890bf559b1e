WITH
"_for_x" AS (
SELECT * FROM (SELECT *, count(*) OVER (PARTITION BY "v") AS "_times" FROM (VALUES ('a'::text), ('b'::text)) AS "_for_x"("v")) AS "_for_x"
WHERE _zorva.assert("_for_x"."_times" = 1, 'for-loop over a repeated value: its body nests a statement joined back to each iteration by the value, so each value may appear only once')
),
"_nested_dml_0__rows" AS (
SELECT ((('00000000-0000-0000-0000-0000000000' || "_for_x"."v") || "_for_x"."v"))::uuid AS "id", "_for_x"."v" AS "_outer", "_for_x"."v" AS "name"
FROM "_for_x"
),
"_nested_dml_0__ids" AS (
INSERT INTO "library"."Tag" ("id", "name")
SELECT "id", "name" FROM "_nested_dml_0__rows"
RETURNING *
),
"_nested_dml_0" AS (
SELECT "_nested_dml_0__ids".*, "_nested_dml_0__rows"."_outer" AS "_outer___nested_dml_0" FROM "_nested_dml_0__ids" JOIN "_nested_dml_0__rows" ON "_nested_dml_0__rows"."id" = "_nested_dml_0__ids"."id"
),
"_nested_dml_1__rows" AS (
SELECT (('00000000-0000-0000-0000-0000000000c' || "_for_x"."v"))::uuid AS "id", "_for_x"."v" AS "_outer", "_for_x"."v" AS "title", "_for_x"."v" AS "isbn", (SELECT "t2"."id"
FROM "library"."Author" AS "t2"
WHERE ("t2"."name" = 'New Voice')) AS "author_id"
FROM "_for_x"
),
"_nested_dml_1__ids" AS (
INSERT INTO "library"."Book" ("id", "title", "isbn", "author_id")
SELECT "id", "title", "isbn", "author_id" FROM "_nested_dml_1__rows"
RETURNING *
),
"_nested_dml_1__ml_add_0" AS (
INSERT INTO "library"."Book.tags" ("source", "target")
SELECT "_src"."id", "_tgt"."id" FROM "_nested_dml_1__rows" AS "_src" JOIN "_nested_dml_0" AS "_tgt" ON "_tgt"."_outer___nested_dml_0" = "_src"."_outer"
ON CONFLICT DO NOTHING
RETURNING *
),
"_nested_dml_1" AS (
    SELECT * FROM "_nested_dml_1__ids"
)
SELECT (
    'library::Book'::text,
    "t3"."id"::uuid,
    "t3"."title"::text,
    ARRAY(SELECT ROW(
            'library::Tag'::text,
            "t4"."id"::uuid,
            "t4"."name"::text
        )::record
    FROM (SELECT "source", "target", "weight" FROM (SELECT * FROM "library"."Book.tags" AS "_jw" WHERE ("_jw"."source", "_jw"."target") NOT IN (SELECT "source", "target" FROM "_nested_dml_1__ml_add_0") UNION ALL SELECT * FROM "_nested_dml_1__ml_add_0") AS "_jp" UNION ALL SELECT "source", "target", "weight" FROM "library"."Ebook.tags") AS "jt"
    INNER JOIN (SELECT * FROM "library"."Tag" AS "_jw" WHERE "_jw"."id" NOT IN (SELECT "id" FROM "_nested_dml_0__ids") UNION ALL SELECT * FROM "_nested_dml_0__ids") AS "t4"
    ON "t4".id = "jt".target
    WHERE "jt".source = "t3".id)
) AS result
FROM "_nested_dml_1" AS "t3"
ORDER BY "t3"."title" ASC
