SELECT (
    'default::Shipment'::text,
    "t0"."id"::uuid,
    "t0"."code"::text
) AS result
FROM "public"."Shipment" AS "t0"
WHERE CASE WHEN (($1)::text IS NOT NULL) THEN (NOT EXISTS((SELECT 1
FROM "public"."Route.hubs" AS "t1"
WHERE (("t1"."source" = "t0"."route_id") AND EXISTS((SELECT 1
FROM "public"."Depot" AS "t2"
WHERE (("t2"."id" = "t1"."target") AND ("t2"."code" = ($1)::text)))))))) ELSE NULL END
ORDER BY "t0"."code" ASC
