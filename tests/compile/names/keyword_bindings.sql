WITH
"limit" AS (
SELECT ROW(v) AS result, v FROM (SELECT 2 AS v) AS _scalar
),
"order" AS (
    SELECT * FROM "public"."Order" AS "t0"
WHERE ("t0"."order" = 'a')
)
SELECT (
    'default::Order'::text,
    "t1"."id"::uuid,
    "t1"."order"::text
) AS result
FROM "public"."Order" AS "t1"
WHERE (SELECT coalesce(bool_or(("t1"."limit" < "_unnested"."v")), false) FROM unnest(ARRAY(SELECT "t2"."limit" FROM "order" AS "t2"
WHERE ("t2"."limit" IS NOT NULL))) AS "_unnested"("v"))
ORDER BY "t1"."order" DESC
LIMIT (SELECT "v" FROM "limit")
