SELECT (
    'default::Order'::text,
    "t0"."id"::uuid,
    "t0"."order"::text,
    ARRAY(SELECT "t2"."order" FROM "public"."Order" AS "t2"
WHERE ("t2"."by_id" = "t0"."id")),
    (SELECT count("t4"."id")
FROM "public"."Order" AS "t3"
JOIN "public"."Order.set" AS "t5" ON "t5"."target" = "t3"."id"
JOIN "public"."Order" AS "t4" ON "t4"."id" = "t5"."source"
WHERE ("t3"."id" = "t0"."id"))
) AS result
FROM "public"."Order" AS "t0"
ORDER BY "t0"."order" ASC
