WITH "_for_o" AS (
SELECT * FROM (SELECT *, count(*) OVER (PARTITION BY "v") AS "_times" FROM (
    SELECT jsonb_array_elements(($1)::jsonb)::jsonb AS v
) AS "_for_o") AS "_for_o"
WHERE _zorva.assert("_for_o"."_times" = 1, 'for-loop over a repeated value: its body nests a statement joined back to each iteration by the value, so each value may appear only once')
),
"_nested_dml_0__rows" AS (
SELECT uuidv7() AS "id", "_for_o"."v" AS "_outer", ((("_for_o"."v"->'a')) #>> '{}')::int4 AS "n"
FROM "_for_o"
),
"_nested_dml_0__ids" AS (
INSERT INTO "public"."Item" ("id", "n")
SELECT "id", "n" FROM "_nested_dml_0__rows"
RETURNING *
),
"_nested_dml_0" AS (
SELECT "_nested_dml_0__ids".*, "_nested_dml_0__rows"."_outer" AS "_outer___nested_dml_0" FROM "_nested_dml_0__ids" JOIN "_nested_dml_0__rows" ON "_nested_dml_0__rows"."id" = "_nested_dml_0__ids"."id"
),
"_nested_dml_1__rows" AS (
SELECT uuidv7() AS "id", "_for_o"."v" AS "_outer", ((("_for_o"."v"->'b')) #>> '{}')::int4 AS "n"
FROM "_for_o"
),
"_nested_dml_1__ids" AS (
INSERT INTO "public"."Item" ("id", "n")
SELECT "id", "n" FROM "_nested_dml_1__rows"
RETURNING *
),
"_nested_dml_1" AS (
SELECT "_nested_dml_1__ids".*, "_nested_dml_1__rows"."_outer" AS "_outer___nested_dml_1" FROM "_nested_dml_1__ids" JOIN "_nested_dml_1__rows" ON "_nested_dml_1__rows"."id" = "_nested_dml_1__ids"."id"
),
"_for_dml__rows" AS (
SELECT uuidv7() AS "id", "_for_o"."v" AS "_outer", ((("_for_o"."v"->'ref')) #>> '{}')::text AS "ref"
FROM "_for_o"
),
"_for_dml__ids" AS (
INSERT INTO "public"."Basket" ("id", "ref")
SELECT "id", "ref" FROM "_for_dml__rows"
RETURNING *
),
"_for_dml__ml_add_0" AS (
INSERT INTO "public"."Basket.extras" ("source", "target")
SELECT "t0"."id", "_v"."id" FROM "_for_dml__ids" AS "t0" JOIN "_for_dml__rows" ON "_for_dml__rows"."id" = "t0"."id" CROSS JOIN LATERAL ((SELECT "_s"."id" FROM (SELECT * FROM "_nested_dml_0" WHERE "_nested_dml_0"."_outer___nested_dml_0" = "_for_dml__rows"."_outer") AS "_s")
UNION ALL
(SELECT "_s"."id" FROM (SELECT * FROM "_nested_dml_1" WHERE "_nested_dml_1"."_outer___nested_dml_1" = "_for_dml__rows"."_outer") AS "_s")) AS "_v"
ON CONFLICT DO NOTHING
RETURNING "source", "target"
)
SELECT (
    'default::Basket'::text,
    "id"::uuid
) AS result
FROM "_for_dml__ids"
