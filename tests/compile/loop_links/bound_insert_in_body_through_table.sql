WITH "_for_o" AS (
SELECT * FROM (SELECT *, count(*) OVER (PARTITION BY "v") AS "_times" FROM (VALUES ('P'::text), ('Q'::text)) AS "_for_o"("v")) AS "_for_o"
WHERE _zorva.assert("_for_o"."_times" = 1, 'for-loop over a repeated value: its body nests a statement joined back to each iteration by the value, so each value may appear only once')
),
"_nested_dml_0__rows" AS (
SELECT uuidv7() AS "id", "_for_o"."v" AS "_outer", (CASE WHEN ("_for_o"."v" = 'P') THEN 1 ELSE 2 END)::int4 AS "n"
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
"b__rows" AS (
SELECT uuidv7() AS "id", "_for_o"."v" AS "_outer", ("_for_o"."v" || 'x') AS "ref"
FROM "_for_o"
),
"b__ids" AS (
INSERT INTO "public"."Basket" ("id", "ref")
SELECT "id", "ref" FROM "b__rows"
RETURNING *
),
"b__ml_add_0" AS (
INSERT INTO "public"."Pick" ("basket_id", "item_id", "qty")
SELECT "t0"."id", "_v"."id", "_v"."qty" FROM "b__ids" AS "t0" JOIN "b__rows" ON "b__rows"."id" = "t0"."id" CROSS JOIN LATERAL (SELECT DISTINCT ON ("id", ("qty")::text) * FROM ((SELECT "_s"."id", 1 AS "qty" FROM (SELECT * FROM "_nested_dml_0" WHERE "_nested_dml_0"."_outer___nested_dml_0" = "b__rows"."_outer") AS "_s")
UNION ALL
(SELECT "t2"."id", 2 AS "qty" FROM "public"."Item" AS "t2"
WHERE ("t2"."n" = 9))) AS "_d") AS "_v"
ON CONFLICT ("basket_id", "item_id") DO UPDATE SET "qty" = EXCLUDED."qty"
RETURNING "basket_id", "item_id"
),
"b" AS (
SELECT "b__ids".*, "b__rows"."_outer" AS "_outer__b" FROM "b__ids" JOIN "b__rows" ON "b__rows"."id" = "b__ids"."id"
)
SELECT "_body".result
FROM "_for_o"
CROSS JOIN LATERAL (
    SELECT (
        'default::Basket'::text,
        "t3"."id"::uuid,
        "t3"."ref"::text
    ) AS result
    FROM (SELECT * FROM "b" WHERE "b"."_outer__b" = "_for_o"."v") AS "t3"
) AS "_body"
