SELECT (
    'default::Shipment'::text,
    "t0"."id"::uuid,
    "t0"."code"::text,
    ARRAY(SELECT "r" FROM (
SELECT (
    'default::Depot'::text,
    "t2"."id"::uuid,
    "t2"."code"::text
) AS "r"
FROM "public"."Route" AS "t1"
JOIN "public"."Depot" AS "t2" ON "t1"."base_id" = "t2"."id"
WHERE ("t1"."id" = "t0"."route_id")
UNION ALL
SELECT (
    'default::Depot'::text,
    "t4"."id"::uuid,
    "t4"."code"::text
) AS "r"
FROM "public"."Route" AS "t3"
JOIN "public"."Route.stops" AS "t5" ON "t5"."source" = "t3"."id"
JOIN "public"."Depot" AS "t4" ON "t4"."id" = "t5"."target"
WHERE (("t3"."id" = "t0"."route_id") AND (NOT EXISTS((SELECT "t2"."id"
FROM "public"."Route" AS "t1"
JOIN "public"."Depot" AS "t2" ON "t1"."base_id" = "t2"."id"
WHERE ("t1"."id" = "t0"."route_id")))))
) AS "_u")
) AS result
FROM "public"."Shipment" AS "t0"
ORDER BY "t0"."code" ASC
