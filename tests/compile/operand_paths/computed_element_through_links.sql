SELECT (
    'default::Shipment'::text,
    "t0"."id"::uuid,
    "t0"."code"::text,
    "t2"."code"
) AS result
FROM "public"."Shipment" AS "t0"
JOIN "public"."Route" AS "t1" ON ("t1"."id" = "t0"."route_id")
LEFT JOIN "public"."Depot" AS "t2" ON ("t2"."id" = "t1"."base_id")
WHERE ("t0"."day" < 30)
ORDER BY "t0"."code" ASC
