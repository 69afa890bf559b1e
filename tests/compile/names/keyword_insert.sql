WITH
"_w__ids" AS (
INSERT INTO "public"."Order" ("order", "group", "by_id") VALUES ('d', 30, (SELECT "t2"."id"
FROM "public"."Order" AS "t2"
WHERE ("t2"."order" = 'a')))
RETURNING *
),
"_w__ml_add_0" AS (
INSERT INTO "public"."Order.set" ("source", "target")
SELECT "t0"."id", "_v"."id" FROM "_w__ids" AS "t0" CROSS JOIN LATERAL (SELECT "t1"."id" FROM "public"."Order" AS "t1"
WHERE ("t1"."order" = ANY(ARRAY['b', 'c']))) AS "_v"
ON CONFLICT DO NOTHING
RETURNING "source", "target"
),
"_w" AS (
    SELECT * FROM "_w__ids"
)
SELECT (
    'default::Order'::text,
    "id"::uuid
) AS result
FROM "_w"
