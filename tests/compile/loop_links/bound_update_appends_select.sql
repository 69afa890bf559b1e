WITH "_for_o" AS (
SELECT * FROM (SELECT *, count(*) OVER (PARTITION BY "v") AS "_times" FROM (VALUES ('P'::text), ('Q'::text)) AS "_for_o"("v")) AS "_for_o"
WHERE _zorva.assert("_for_o"."_times" = 1, 'for-loop over a repeated value: its body nests a statement joined back to each iteration by the value, so each value may appear only once')
),
"u__ids" AS (
SELECT "t0".*, "_for_o"."v" AS "_outer__u" FROM "public"."Basket" AS "t0", "_for_o"
WHERE ("t0"."ref" = "_for_o"."v")
),
"u__ml_add_0" AS (
INSERT INTO "public"."Basket.extras" ("source", "target")
SELECT "t0"."id", "_v"."id" FROM "u__ids" AS "t0" CROSS JOIN LATERAL (SELECT "t1"."id" FROM "public"."Item" AS "t1"
WHERE ("t1"."n" = 9)) AS "_v"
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
        "t2"."id"::uuid,
        "t2"."ref"::text
    ) AS result
    FROM (SELECT * FROM "u" WHERE "u"."_outer__u" = "_for_o"."v") AS "t2"
) AS "_body"
