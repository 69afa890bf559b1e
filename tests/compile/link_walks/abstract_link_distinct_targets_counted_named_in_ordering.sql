SELECT (
    'default::Customer'::text,
    "t0"."id"::uuid,
    "t0"."email"::text,
    "_value0"."v"
) AS result
FROM "public"."Customer" AS "t0"
CROSS JOIN LATERAL (SELECT (SELECT count(DISTINCT "t2"."receiver_id")
FROM "public"."Shipment" AS "t2"
WHERE ("t2"."sender_id" = "t0"."id")) AS "v" OFFSET 0) AS "_value0"
ORDER BY ("_value0"."v") ASC NULLS LAST, "t0"."email" ASC
