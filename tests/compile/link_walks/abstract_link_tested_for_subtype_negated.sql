SELECT (
    'default::Shipment'::text,
    "t0"."id"::uuid,
    "t0"."code"::text
) AS result
FROM "public"."Shipment" AS "t0"
WHERE (NOT ((SELECT "t2"."__type__"
FROM "public"."Shipment" AS "t1"
JOIN (
    SELECT 'default::Depot'::text AS "__type__", "id", "name" FROM "public"."Depot"
    UNION ALL
    SELECT 'default::Customer'::text AS "__type__", "id", "name" FROM "public"."Customer"
) AS "t2" ON "t1"."receiver_id" = "t2"."id"
WHERE (("t1"."id" = "t0"."id") AND ("t2"."__type__" IS NOT NULL))) = 'default::Depot'))
ORDER BY "t0"."code" ASC
