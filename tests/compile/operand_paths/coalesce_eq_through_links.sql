SELECT (
    'default::Shipment'::text,
    "t0"."id"::uuid,
    "t0"."code"::text
) AS result
FROM "public"."Shipment" AS "t0"
WHERE EXISTS((SELECT 1
FROM "public"."Route" AS "t1"
WHERE (("t1"."id" = "t0"."route_id") AND EXISTS((SELECT 1
FROM "public"."Depot" AS "t2"
WHERE (("t2"."id" = "t1"."base_id") AND ("t2"."code" = 'D2')))))))
ORDER BY "t0"."code" ASC
