SELECT (
    'default::Shipment'::text,
    "t0"."id"::uuid,
    "t0"."code"::text
) AS result
FROM "public"."Shipment" AS "t0"
WHERE EXISTS((SELECT 1
FROM "public"."Route" AS "t1"
WHERE (("t1"."id" = "t0"."route_id") AND ((SELECT count(*) FROM (SELECT ROW() AS result
FROM "public"."Route.stops" AS "t2"
WHERE ("t2"."source" = "t1"."id")) _agg) > 1))))
ORDER BY "t0"."code" ASC
