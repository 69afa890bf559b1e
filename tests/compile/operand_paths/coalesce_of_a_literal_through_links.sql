SELECT (
    'default::Shipment'::text,
    "t0"."id"::uuid,
    "t0"."code"::text
) AS result
FROM "public"."Shipment" AS "t0"
WHERE EXISTS((SELECT 1
FROM "public"."Route" AS "t1"
LEFT JOIN "public"."Depot" AS "t2" ON ("t2"."id" = "t1"."base_id")
WHERE (("t1"."id" = "t0"."route_id") AND (COALESCE("t2"."code", 'none') = 'none'))))
ORDER BY "t0"."code" ASC
