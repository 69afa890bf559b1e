SELECT (
    'default::Order'::text,
    "t0"."id"::uuid,
    "t0"."order"::text,
    ARRAY(SELECT "t2"."order" FROM "public"."Order" AS "t2"
WHERE ("t2"."by_id" = "t0"."id")),
    (SELECT count(*)
FROM "public"."Order.set" AS "t5"
WHERE ("t5"."target" = "t0"."id"))
) AS result
FROM "public"."Order" AS "t0"
ORDER BY "t0"."order" ASC
