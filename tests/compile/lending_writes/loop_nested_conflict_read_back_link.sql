WITH "_for_a" AS (
SELECT * FROM (SELECT *, count(*) OVER (PARTITION BY "v") AS "_times" FROM (VALUES ('Old Author'::text), ('Zed'::text)) AS "_for_a"("v")) AS "_for_a"
WHERE _zorva.assert("_for_a"."_times" = 1, 'for-loop over a repeated value: its body nests a statement joined back to each iteration by the value, so each value may appear only once')
),
"_nested_dml_0__rows" AS (
SELECT uuidv7() AS "id", "_for_a"."v" AS "_outer", "_for_a"."v" AS "name"
FROM "_for_a"
),
"_nested_dml_0__ids" AS (
INSERT INTO "library"."Author" ("id", "name")
SELECT "id", "name" FROM (
SELECT "_proposed".*, count(*) OVER (PARTITION BY "_proposed"."name") AS "_times"
FROM (
SELECT "id", "name" FROM "_nested_dml_0__rows"
) AS "_proposed"("id", "name")
) AS "_proposed"
WHERE CASE WHEN "_times" = 1 THEN TRUE ELSE "_zorva".assert(FALSE, 'object of library::Author with name ' || quote_nullable("_proposed"."name"::text) || ' is written by more than one iteration of the for loop: nothing was written') END ON CONFLICT ("name") DO UPDATE SET "id" = "Author"."id"
RETURNING *
),
"_nested_dml_0" AS (
SELECT "_nested_dml_0__ids".*, "_nested_dml_0__rows"."_outer" AS "_outer___nested_dml_0" FROM "_nested_dml_0__ids" JOIN "_nested_dml_0__rows" ON ("_nested_dml_0__rows"."id" = "_nested_dml_0__ids"."id" OR ("_nested_dml_0__rows"."name" = "_nested_dml_0__ids"."name"))
)
INSERT INTO "library"."Book" ("title", "isbn", "author_id")
SELECT "_for_a"."v", "_for_a"."v", ("_zorva"."assert_exists"(array_remove(ARRAY[(SELECT "id" FROM "_nested_dml_0" WHERE "_nested_dml_0"."_outer___nested_dml_0" = "_for_a"."v")], NULL), 'missing value for required link ''author'' of ''library::Book'''))[1] FROM "_for_a"
RETURNING (
    'library::Book'::text,
    "id"::uuid
) AS result
