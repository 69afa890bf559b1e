WITH "_for_x" AS (
SELECT * FROM (SELECT *, count(*) OVER (PARTITION BY "v") AS "_times" FROM (VALUES ('A'::text), ('B'::text)) AS "_for_x"("v")) AS "_for_x"
WHERE _zorva.assert("_for_x"."_times" = 1, 'for-loop over a repeated value: its body nests a statement joined back to each iteration by the value, so each value may appear only once')
),
"_nested_dml_0__rows" AS (
SELECT uuidv7() AS "id", "_for_x"."v" AS "_outer", ("_for_x"."v" || '1') AS "note"
FROM "_for_x"
),
"_nested_dml_0__ids" AS (
INSERT INTO "public"."Card" ("id", "note")
SELECT "id", "note" FROM "_nested_dml_0__rows"
RETURNING *
),
"_nested_dml_0" AS (
SELECT "_nested_dml_0__ids".*, "_nested_dml_0__rows"."_outer" AS "_outer___nested_dml_0" FROM "_nested_dml_0__ids" JOIN "_nested_dml_0__rows" ON "_nested_dml_0__rows"."id" = "_nested_dml_0__ids"."id"
),
"_nested_dml_1__rows" AS (
SELECT uuidv7() AS "id", "_for_x"."v" AS "_outer", ("_for_x"."v" || '2') AS "note", 3 AS "amount"
FROM "_for_x"
),
"_nested_dml_1__ids" AS (
INSERT INTO "public"."Voucher" ("id", "note", "amount")
SELECT "id", "note", "amount" FROM "_nested_dml_1__rows"
RETURNING *
),
"_nested_dml_1" AS (
SELECT "_nested_dml_1__ids".*, "_nested_dml_1__rows"."_outer" AS "_outer___nested_dml_1" FROM "_nested_dml_1__ids" JOIN "_nested_dml_1__rows" ON "_nested_dml_1__rows"."id" = "_nested_dml_1__ids"."id"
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
INSERT INTO "public"."Basket.gifts" ("source", "target")
SELECT "t0"."id", "_v"."id" FROM "_for_dml__ids" AS "t0" JOIN "_for_dml__rows" ON "_for_dml__rows"."id" = "t0"."id" CROSS JOIN LATERAL (((SELECT "_s"."id" FROM (SELECT * FROM "_nested_dml_0" WHERE "_nested_dml_0"."_outer___nested_dml_0" = "_for_dml__rows"."_outer") AS "_s")
UNION ALL
(SELECT "_s"."id" FROM (SELECT * FROM "_nested_dml_1" WHERE "_nested_dml_1"."_outer___nested_dml_1" = "_for_dml__rows"."_outer") AS "_s"))
UNION ALL
(SELECT "t3"."id" FROM (
    SELECT 'default::Card'::text AS "__type__", "id", "note" FROM "public"."Card"
    UNION ALL
    SELECT 'default::Voucher'::text AS "__type__", "id", "note" FROM "public"."Voucher"
) AS "t3"
WHERE ("t3"."note" = 'old'))) AS "_v"
ON CONFLICT DO NOTHING
RETURNING "source", "target"
)
SELECT (
    'default::Basket'::text,
    "id"::uuid
) AS result
FROM "_for_dml__ids"
