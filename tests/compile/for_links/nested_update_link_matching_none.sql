WITH "_for_a" AS (
SELECT * FROM (SELECT *, count(*) OVER (PARTITION BY "v") AS "_times" FROM (VALUES ('Old Author'::text), ('Nobody'::text)) AS "_for_a"("v")) AS "_for_a"
WHERE _zorva.assert("_for_a"."_times" = 1, 'for-loop over a repeated value: its body nests a statement joined back to each iteration by the value, so each value may appear only once')
),
"_nested_dml_0" AS (
MERGE INTO "library"."Author" AS "t1"
USING (SELECT * FROM "_for_a" WHERE NOT EXISTS (SELECT FROM "_for_a"
JOIN "library"."Author" AS "t1" ON ("t1"."name" = "_for_a"."v")
GROUP BY "t1"."id" HAVING CASE WHEN count(*) > 1 THEN "_zorva".assert(FALSE, 'object ' || "t1"."id" || ' of library::Author is updated by more than one iteration of the for loop: nothing was written') ELSE FALSE END)) AS "_for_a"
ON ("t1"."name" = "_for_a"."v")
WHEN MATCHED THEN UPDATE SET "name" = ("_for_a"."v" || '!')
RETURNING "t1".*, "_for_a"."v" AS "_outer___nested_dml_0"
)
INSERT INTO "library"."Book" ("title", "isbn", "author_id")
SELECT "_for_a"."v", "_for_a"."v", ("_zorva"."assert_exists"(array_remove(ARRAY[(SELECT "id" FROM "_nested_dml_0" WHERE "_nested_dml_0"."_outer___nested_dml_0" = "_for_a"."v")], NULL), 'missing value for required link ''author'' of ''library::Book'''))[1] FROM "_for_a"
RETURNING (
    'library::Book'::text,
    "id"::uuid
) AS result
