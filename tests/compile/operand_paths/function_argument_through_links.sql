SELECT (
    'default::Shipment'::text,
    "t0"."id"::uuid,
    "t0"."code"::text
) AS result
FROM "public"."Shipment" AS "t0"
WHERE EXISTS((SELECT 1
FROM "public"."Route" AS "t1"
LEFT JOIN "public"."Depot" AS "t2" ON ("t2"."id" = "t1"."base_id")
LEFT JOIN "public"."Region" AS "t3" ON ("t3"."id" = "t2"."region_id")
WHERE (("t1"."id" = "t0"."route_id") AND (length("t3"."name")::int8 = 5))))
ORDER BY "t0"."code" ASC
