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
"r" AS (
    SELECT "_body".*
    FROM "_for_x"
    CROSS JOIN LATERAL (
        SELECT * FROM (SELECT * FROM "_nested_dml_0" WHERE "_nested_dml_0"."_outer___nested_dml_0" = "_for_x"."v") AS "t0"
    ) AS "_body"
)
SELECT (
    'library::Tag'::text,
    "t2"."id"::uuid,
    "t2"."name"::text
) AS result
FROM "r" AS "t2"
ORDER BY "t2"."name" ASC
