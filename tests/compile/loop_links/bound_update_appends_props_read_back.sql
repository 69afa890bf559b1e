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
SELECT "t0".*, "_for_o"."v" AS "_outer__u" FROM "public"."Basket" AS "t0", "_for_o"
WHERE ("t0"."ref" = "_for_o"."v")
),
"u__ml_add_0" AS (
INSERT INTO "public"."Basket.items" ("source", "target", "price")
SELECT "t0"."id", "_v"."id", "_v"."price" FROM "u__ids" AS "t0" CROSS JOIN LATERAL (SELECT DISTINCT ON ("id", ("price")::text) * FROM ((SELECT "_s"."id", 1 AS "price" FROM (SELECT * FROM "_nested_dml_0" WHERE "_nested_dml_0"."_outer___nested_dml_0" = "t0"."_outer__u") AS "_s")
UNION ALL
(SELECT "t2"."id", 2 AS "price" FROM "public"."Item" AS "t2"
WHERE ("t2"."n" = 9))) AS "_d") AS "_v"
ON CONFLICT ("source", "target") DO UPDATE SET "price" = EXCLUDED."price"
RETURNING *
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
        "t3"."ref"::text,
        ARRAY(SELECT ROW(
                'default::Item'::text,
                "t4"."id"::uuid,
                "t4"."n"::int4,
                "jt"."price"
            )::record
        FROM (SELECT * FROM "public"."Basket.items" AS "_jw" WHERE ("_jw"."source", "_jw"."target") NOT IN (SELECT "source", "target" FROM "u__ml_add_0") UNION ALL SELECT * FROM "u__ml_add_0") AS "jt"
        INNER JOIN (SELECT * FROM "public"."Item" AS "_jw" WHERE "_jw"."id" NOT IN (SELECT "id" FROM "_nested_dml_0__ids") UNION ALL SELECT * FROM "_nested_dml_0__ids") AS "t4"
        ON "t4".id = "jt".target
        WHERE "jt".source = "t3".id
    ORDER BY "t4"."n" ASC)
    ) AS result
    FROM (SELECT * FROM "u" WHERE "u"."_outer__u" = "_for_o"."v") AS "t3"
) AS "_body"
