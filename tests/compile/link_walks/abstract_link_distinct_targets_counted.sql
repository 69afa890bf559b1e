SELECT (
    'default::Customer'::text,
    "t0"."id"::uuid,
    "t0"."email"::text,
    (SELECT count(DISTINCT "t3"."id")
FROM "public"."Shipment" AS "t2"
JOIN (
    SELECT 'default::Depot'::text AS "__type__", "id", "name" FROM "public"."Depot"
    UNION ALL
    SELECT 'default::Customer'::text AS "__type__", "id", "name" FROM "public"."Customer"
) AS "t3" ON "t2"."receiver_id" = "t3"."id"
WHERE ("t2"."sender_id" = "t0"."id"))
) AS result
FROM "public"."Customer" AS "t0"
WHERE ("t0"."city" = ($1)::text)
ORDER BY (SELECT count(DISTINCT "t6"."id")
FROM "public"."Shipment" AS "t5"
JOIN (
    SELECT 'default::Depot'::text AS "__type__", "id", "name" FROM "public"."Depot"
    UNION ALL
    SELECT 'default::Customer'::text AS "__type__", "id", "name" FROM "public"."Customer"
) AS "t6" ON "t5"."receiver_id" = "t6"."id"
WHERE ("t5"."sender_id" = "t0"."id")) DESC NULLS LAST, "t0"."email" ASC
