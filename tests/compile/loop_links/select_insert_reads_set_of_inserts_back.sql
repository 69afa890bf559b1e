WITH
"_nested_dml_0" AS (
    INSERT INTO "public"."Item" (
    "id",
    "n"
    ) VALUES (
    ('00000000-0000-0000-0000-0000000001a1')::uuid,
    1
    )
    RETURNING *
),
"_dml__ids" AS (
INSERT INTO "public"."Basket" ("id", "ref") SELECT ('00000000-0000-0000-0000-0000000000ca')::uuid, 'a'
RETURNING *
),
"_dml__ml_add_0" AS (
INSERT INTO "public"."Basket.extras" ("source", "target")
SELECT "t1"."id", "_v"."id" FROM "_dml__ids" AS "t1" CROSS JOIN LATERAL ((SELECT "_s"."id" FROM "_nested_dml_0" AS "_s")
UNION ALL
(SELECT "t3"."id" FROM "public"."Item" AS "t3"
WHERE ("t3"."n" = 9))) AS "_v"
ON CONFLICT DO NOTHING
RETURNING *
),
"_dml" AS (
    SELECT * FROM "_dml__ids"
)
SELECT (
    'default::Basket'::text,
    "t0"."id"::uuid,
    "t0"."ref"::text,
    ARRAY(SELECT ROW(
            'default::Item'::text,
            "t4"."id"::uuid,
            "t4"."n"::int4
        )::record
    FROM (SELECT * FROM "public"."Basket.extras" AS "_jw" WHERE ("_jw"."source", "_jw"."target") NOT IN (SELECT "source", "target" FROM "_dml__ml_add_0") UNION ALL SELECT * FROM "_dml__ml_add_0") AS "jt"
    INNER JOIN (SELECT * FROM "public"."Item" AS "_jw" WHERE "_jw"."id" NOT IN (SELECT "id" FROM "_nested_dml_0") UNION ALL SELECT * FROM "_nested_dml_0") AS "t4"
    ON "t4".id = "jt".target
    WHERE "jt".source = "t0".id
ORDER BY "t4"."n" ASC)
) AS result
FROM "_dml" AS "t0"
