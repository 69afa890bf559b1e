SELECT (
    'default::Shipment'::text,
    "t0"."id"::uuid,
    "t0"."code"::text,
    (SELECT "t2"."code"
FROM "public"."Route" AS "t1"
JOIN "public"."Route.stops" AS "t3" ON "t3"."source" = "t1"."id"
JOIN "public"."Depot" AS "t2" ON "t2"."id" = "t3"."target"
WHERE ("t1"."id" = "t0"."route_id")
ORDER BY "t2"."code" ASC
LIMIT 1)
) AS result
FROM "public"."Shipment" AS "t0"
ORDER BY "t0"."code" ASC
