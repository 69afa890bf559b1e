WITH "_for_x" AS (
SELECT * FROM (SELECT *, count(*) OVER (PARTITION BY "v") AS "_times" FROM (VALUES (1::int8), (1::int8)) AS "_for_x"("v")) AS "_for_x"
WHERE _zorva.assert("_for_x"."_times" = 1, 'for-loop over a repeated value: its body nests a statement joined back to each iteration by the value, so each value may appear only once')
),
"_nested_dml_0__rows" AS (
SELECT uuidv7() AS "id", "_for_x"."v" AS "_outer", ('a' || ("_for_x"."v")::text) AS "name"
FROM "_for_x"
),
"_nested_dml_0__ids" AS (
INSERT INTO "public"."User" ("id", "name")
SELECT "id", "name" FROM "_nested_dml_0__rows"
RETURNING *
),
"_nested_dml_0" AS (
SELECT "_nested_dml_0__ids".*, "_nested_dml_0__rows"."_outer" AS "_outer___nested_dml_0" FROM "_nested_dml_0__ids" JOIN "_nested_dml_0__rows" ON "_nested_dml_0__rows"."id" = "_nested_dml_0__ids"."id"
)
INSERT INTO "public"."Post" ("title", "author_id")
SELECT ("_for_x"."v")::text, "_nested_dml_0"."id" FROM "_for_x"
JOIN "_nested_dml_0" ON "_nested_dml_0"."_outer___nested_dml_0" = "_for_x"."v"
RETURNING (
    'default::Post'::text,
    "id"::uuid
) AS result
