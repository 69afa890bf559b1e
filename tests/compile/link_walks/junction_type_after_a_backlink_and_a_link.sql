SELECT (
    'default::Parcel'::text,
    "t0"."id"::uuid,
    "t0"."tracking"::text
) AS result
FROM "public"."Parcel" AS "t0"
WHERE EXISTS((SELECT 1
FROM "public"."Shipment.parcels" AS "t2"
WHERE (("t2"."target" = "t0"."id") AND EXISTS((SELECT 1
FROM "public"."Shipment" AS "t1"
WHERE (("t1"."id" = "t2"."source") AND EXISTS((SELECT 1
FROM "public"."Route.stops" AS "t3"
WHERE (("t3"."source" = "t1"."route_id") AND EXISTS((SELECT 1
FROM "public"."Depot" AS "t4"
WHERE (("t4"."id" = "t3"."target") AND ("t4"."code" = ($1)::text)))))))))))))
ORDER BY "t0"."tracking" ASC
