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
"u__ids" AS (
MERGE INTO "public"."Basket" AS "t0"
USING (SELECT * FROM "_for_o" WHERE NOT EXISTS (SELECT FROM "_for_o"
JOIN "public"."Basket" AS "t0" ON ("t0"."ref" = "_for_o"."v")
GROUP BY "t0"."id" HAVING CASE WHEN count(*) > 1 THEN "_zorva".assert(FALSE, 'object ' || "t0"."id" || ' of default::Basket is updated by more than one iteration of the for loop: nothing was written') ELSE FALSE END)) AS "_for_o"
ON ("t0"."ref" = "_for_o"."v")
WHEN MATCHED THEN UPDATE SET "ref" = ("t0"."ref" || '!')
RETURNING "t0".*, "_for_o"."v" AS "_outer__u"
),
"u__clr_0" AS (
DELETE FROM "public"."Basket.extras" AS "_jn" WHERE "source" IN (SELECT id FROM "u__ids") AND NOT EXISTS (SELECT 1 FROM "u__ids" AS "t0" CROSS JOIN LATERAL ((SELECT "_s"."id" FROM (SELECT * FROM "_nested_dml_0" WHERE "_nested_dml_0"."_outer___nested_dml_0" = "t0"."_outer__u") AS "_s")
UNION ALL
(SELECT "t2"."id" FROM "public"."Item" AS "t2"
WHERE ("t2"."n" = 9))) AS "_v" WHERE "t0"."id" = "_jn"."source" AND "_v"."id" = "_jn"."target")
),
"u__ml_rep_0" AS (
INSERT INTO "public"."Basket.extras" ("source", "target")
SELECT "t0"."id", "_v"."id" FROM "u__ids" AS "t0" CROSS JOIN LATERAL ((SELECT "_s"."id" FROM (SELECT * FROM "_nested_dml_0" WHERE "_nested_dml_0"."_outer___nested_dml_0" = "t0"."_outer__u") AS "_s")
UNION ALL
(SELECT "t2"."id" FROM "public"."Item" AS "t2"
WHERE ("t2"."n" = 9))) AS "_v"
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
