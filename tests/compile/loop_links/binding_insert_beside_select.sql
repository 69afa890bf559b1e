WITH "r" AS (
SELECT ROW(v) AS result, v FROM (SELECT unnest(ARRAY['A', 'BB']) AS v) AS _scalar
),
"_for_x" AS (
SELECT * FROM (SELECT *, count(*) OVER (PARTITION BY "v") AS "_times" FROM (
    SELECT "v" FROM (
    SELECT * FROM "r" AS "t0"
    ) AS _src
    WHERE "v" IS DISTINCT FROM NULL
) AS "_for_x") AS "_for_x"
WHERE _zorva.assert("_for_x"."_times" = 1, 'for-loop over a repeated value: its body nests a statement joined back to each iteration by the value, so each value may appear only once')
),
"_nested_dml_0__rows" AS (
SELECT uuidv7() AS "id", "_for_x"."v" AS "_outer", length("_for_x"."v")::int8 AS "n"
FROM "_for_x"
),
"_nested_dml_0__ids" AS (
INSERT INTO "public"."Item" ("id", "n")
SELECT "id", "n" FROM "_nested_dml_0__rows"
RETURNING *
),
"_nested_dml_0" AS (
SELECT "_nested_dml_0__ids".*, "_nested_dml_0__rows"."_outer" AS "_outer___nested_dml_0" FROM "_nested_dml_0__ids" JOIN "_nested_dml_0__rows" ON "_nested_dml_0__rows"."id" = "_nested_dml_0__ids"."id"
),
"_for_dml__rows" AS (
SELECT uuidv7() AS "id", "_for_x"."v" AS "_outer", "_for_x"."v" AS "ref"
FROM "_for_x"
),
"_for_dml__ids" AS (
INSERT INTO "public"."Basket" ("id", "ref")
SELECT "id", "ref" FROM "_for_dml__rows"
RETURNING *
),
"_for_dml__ml_add_0" AS (
INSERT INTO "public"."Basket.extras" ("source", "target")
SELECT "t1"."id", "_v"."id" FROM "_for_dml__ids" AS "t1" JOIN "_for_dml__rows" ON "_for_dml__rows"."id" = "t1"."id" CROSS JOIN LATERAL ((SELECT "_s"."id" FROM (SELECT * FROM "_nested_dml_0" WHERE "_nested_dml_0"."_outer___nested_dml_0" = "_for_dml__rows"."_outer") AS "_s")
UNION ALL
(SELECT "t3"."id" FROM "public"."Item" AS "t3"
WHERE ("t3"."n" = 9))) AS "_v"
ON CONFLICT DO NOTHING
RETURNING "source", "target"
)
SELECT (
    'default::Basket'::text,
    "id"::uuid
) AS result
FROM "_for_dml__ids"
