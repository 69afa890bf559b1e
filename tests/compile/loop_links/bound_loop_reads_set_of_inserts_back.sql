WITH
"_for_x" AS (
SELECT * FROM (SELECT *, count(*) OVER (PARTITION BY "v") AS "_times" FROM (VALUES ('a'::text), ('b'::text)) AS "_for_x"("v")) AS "_for_x"
WHERE _zorva.assert("_for_x"."_times" = 1, 'for-loop over a repeated value: its body nests a statement joined back to each iteration by the value, so each value may appear only once')
),
"_nested_dml_0__rows" AS (
SELECT ((('00000000-0000-0000-0000-0000000001' || "_for_x"."v") || '1'))::uuid AS "id", "_for_x"."v" AS "_outer", 1 AS "n"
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
"_nested_dml_1__rows" AS (
SELECT ((('00000000-0000-0000-0000-0000000001' || "_for_x"."v") || '2'))::uuid AS "id", "_for_x"."v" AS "_outer", 2 AS "n"
FROM "_for_x"
),
"_nested_dml_1__ids" AS (
INSERT INTO "public"."Item" ("id", "n")
SELECT "id", "n" FROM "_nested_dml_1__rows"
RETURNING *
),
"_nested_dml_1" AS (
SELECT "_nested_dml_1__ids".*, "_nested_dml_1__rows"."_outer" AS "_outer___nested_dml_1" FROM "_nested_dml_1__ids" JOIN "_nested_dml_1__rows" ON "_nested_dml_1__rows"."id" = "_nested_dml_1__ids"."id"
),
"w__rows" AS (
SELECT (('00000000-0000-0000-0000-0000000000c' || "_for_x"."v"))::uuid AS "id", "_for_x"."v" AS "_outer", "_for_x"."v" AS "ref"
FROM "_for_x"
),
"w__ids" AS (
INSERT INTO "public"."Basket" ("id", "ref")
SELECT "id", "ref" FROM "w__rows"
RETURNING *
),
"w__ml_add_0" AS (
INSERT INTO "public"."Basket.extras" ("source", "target")
SELECT "t0"."id", "_v"."id" FROM "w__ids" AS "t0" JOIN "w__rows" ON "w__rows"."id" = "t0"."id" CROSS JOIN LATERAL ((SELECT "_s"."id" FROM (SELECT * FROM "_nested_dml_0" WHERE "_nested_dml_0"."_outer___nested_dml_0" = "w__rows"."_outer") AS "_s")
UNION ALL
(SELECT "_s"."id" FROM (SELECT * FROM "_nested_dml_1" WHERE "_nested_dml_1"."_outer___nested_dml_1" = "w__rows"."_outer") AS "_s")) AS "_v"
ON CONFLICT DO NOTHING
RETURNING *
),
"w" AS (
    SELECT * FROM "w__ids"
)
SELECT (
    'default::Basket'::text,
    "t3"."id"::uuid,
    "t3"."ref"::text,
    ARRAY(SELECT ROW(
            'default::Item'::text,
            "t4"."id"::uuid,
            "t4"."n"::int4
        )::record
    FROM (SELECT * FROM "public"."Basket.extras" AS "_jw" WHERE ("_jw"."source", "_jw"."target") NOT IN (SELECT "source", "target" FROM "w__ml_add_0") UNION ALL SELECT * FROM "w__ml_add_0") AS "jt"
    INNER JOIN (SELECT * FROM "public"."Item" AS "_jw" WHERE "_jw"."id" NOT IN (SELECT "id" FROM "_nested_dml_0__ids" UNION ALL SELECT "id" FROM "_nested_dml_1__ids") UNION ALL SELECT * FROM "_nested_dml_0__ids" UNION ALL SELECT * FROM "_nested_dml_1__ids") AS "t4"
    ON "t4".id = "jt".target
    WHERE "jt".source = "t3".id
ORDER BY "t4"."n" ASC)
) AS result
FROM "w" AS "t3"
ORDER BY "t3"."ref" ASC
