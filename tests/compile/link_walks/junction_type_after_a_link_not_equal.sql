SELECT (
    'default::Shipment'::text,
    "t0"."id"::uuid,
    "t0"."code"::text
) AS result
FROM "public"."Shipment" AS "t0"
WHERE (NOT ('D1' = ANY(ARRAY(SELECT "t3"."code" FROM "public"."Shipment" AS "t1"
JOIN "public"."Route" AS "t2" ON "t1"."route_id" = "t2"."id"
JOIN "public"."Route.stops" AS "t4" ON "t4"."source" = "t2"."id"
JOIN "public"."Depot" AS "t3" ON "t3"."id" = "t4"."target"
WHERE ("t1"."id" = "t0"."id")))))
ORDER BY "t0"."code" ASC
