WITH "_for_x" AS (
SELECT * FROM (SELECT *, count(*) OVER (PARTITION BY "v") AS "_times" FROM (VALUES ('P'::text), ('Q'::text)) AS "_for_x"("v")) AS "_for_x"
WHERE _zorva.assert("_for_x"."_times" = 1, 'for-loop over a repeated value: its body nests a statement joined back to each iteration by the value, so each value may appear only once')
),
"_nested_dml_0__rows" AS (
SELECT uuidv7() AS "id", "_for_x"."v" AS "_outer", "_for_x"."v" AS "note"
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
"u__ids" AS (
SELECT "t0".*, "_for_x"."v" AS "_outer__u" FROM "public"."Basket" AS "t0", "_for_x"
WHERE ("t0"."ref" = "_for_x"."v")
),
"u__ml_add_0" AS (
INSERT INTO "public"."Basket.gifts" ("source", "target")
SELECT "t0"."id", "_v"."id" FROM "u__ids" AS "t0" CROSS JOIN LATERAL ((SELECT "_s"."id" FROM (SELECT * FROM "_nested_dml_0" WHERE "_nested_dml_0"."_outer___nested_dml_0" = "t0"."_outer__u") AS "_s")
UNION ALL
(SELECT "t2"."id" FROM (
    SELECT 'default::Card'::text AS "__type__", "id", "note" FROM "public"."Card"
    UNION ALL
    SELECT 'default::Voucher'::text AS "__type__", "id", "note" FROM "public"."Voucher"
) AS "t2"
WHERE ("t2"."note" = 'old'))) AS "_v"
ON CONFLICT DO NOTHING
RETURNING "source", "target"
),
"u" AS (
    SELECT * FROM "u__ids"
)
SELECT "_body".result
FROM "_for_x"
CROSS JOIN LATERAL (
    SELECT (
        'default::Basket'::text,
        "t3"."id"::uuid,
        "t3"."ref"::text
    ) AS result
    FROM (SELECT * FROM "u" WHERE "u"."_outer__u" = "_for_x"."v") AS "t3"
) AS "_body"
