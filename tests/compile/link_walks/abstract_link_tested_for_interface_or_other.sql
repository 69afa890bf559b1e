SELECT (
    'default::Shipment'::text,
    "t0"."id"::uuid,
    "t0"."code"::text
) AS result
FROM "public"."Shipment" AS "t0"
WHERE ((EXISTS((SELECT 1
FROM "public"."Depot" AS "t1"
WHERE ("t1"."id" = "t0"."receiver_id"))) OR EXISTS((SELECT 1
FROM "public"."Customer" AS "t2"
WHERE ("t2"."id" = "t0"."receiver_id")))) OR ("t0"."code" = 'S3'))
ORDER BY "t0"."code" ASC
