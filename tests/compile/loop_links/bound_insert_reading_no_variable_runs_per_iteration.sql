WITH "_for_x" AS (
SELECT * FROM (SELECT *, count(*) OVER (PARTITION BY "v") AS "_times" FROM (VALUES (1::int8), (2::int8)) AS "_for_x"("v")) AS "_for_x"
WHERE _zorva.assert("_for_x"."_times" = 1, 'for-loop over a repeated value: its body nests a statement joined back to each iteration by the value, so each value may appear only once')
),
"i__rows" AS (
SELECT uuidv7() AS "id", "_for_x"."v" AS "_outer", 5 AS "n"
FROM "_for_x"
),
"i__ids" AS (
INSERT INTO "public"."Item" ("id", "n")
SELECT "id", "n" FROM "i__rows"
RETURNING *
),
"i" AS (
SELECT "i__ids".*, "i__rows"."_outer" AS "_outer__i" FROM "i__ids" JOIN "i__rows" ON "i__rows"."id" = "i__ids"."id"
),
"_for_dml__rows" AS (
SELECT uuidv7() AS "id", "_for_x"."v" AS "_outer", ("_for_x"."v")::text AS "ref"
FROM "_for_x"
),
"_for_dml__ids" AS (
INSERT INTO "public"."Basket" ("id", "ref")
SELECT "id", "ref" FROM "_for_dml__rows"
RETURNING *
),
"_for_dml__ml_add_0" AS (
INSERT INTO "public"."Basket.extras" ("source", "target")
SELECT "_src"."id", "_tgt"."id" FROM "_for_dml__rows" AS "_src" JOIN "i" AS "_tgt" ON "_tgt"."_outer__i" = "_src"."_outer"
ON CONFLICT DO NOTHING
RETURNING "source", "target"
)
SELECT (
    'default::Basket'::text,
    "id"::uuid
) AS result
FROM "_for_dml__ids"
