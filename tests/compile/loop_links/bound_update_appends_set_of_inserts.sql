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
"_nested_dml_1__rows" AS (
SELECT uuidv7() AS "id", "_for_o"."v" AS "_outer", (((CASE WHEN ("_for_o"."v" = 'P') THEN 1 ELSE 2 END)::int4)::int8 + 10) AS "n"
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
"u__ids" AS (
SELECT "t0".*, "_for_o"."v" AS "_outer__u" FROM "public"."Basket" AS "t0", "_for_o"
WHERE ("t0"."ref" = "_for_o"."v")
),
"u__ml_add_0" AS (
INSERT INTO "public"."Basket.extras" ("source", "target")
SELECT "t0"."id", "_v"."id" FROM "u__ids" AS "t0" CROSS JOIN LATERAL ((SELECT "_s"."id" FROM (SELECT * FROM "_nested_dml_0" WHERE "_nested_dml_0"."_outer___nested_dml_0" = "t0"."_outer__u") AS "_s")
UNION ALL
(SELECT "_s"."id" FROM (SELECT * FROM "_nested_dml_1" WHERE "_nested_dml_1"."_outer___nested_dml_1" = "t0"."_outer__u") AS "_s")) AS "_v"
ON CONFLICT DO NOTHING
RETURNING "source", "target"
),
"u" AS (
    SELECT * FROM "u__ids"
)
SELECT "_body".result
FROM "_for_o"
CROSS JOIN LATERAL (
    SELECT (
        'default::Basket'::text,
        "t3"."id"::uuid,
        "t3"."ref"::text
    ) AS result
    FROM (SELECT * FROM "u" WHERE "u"."_outer__u" = "_for_o"."v") AS "t3"
) AS "_body"
