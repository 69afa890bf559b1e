SELECT (
    'default::Order'::text,
    "t0"."id"::uuid,
    "t0"."qty"::int8,
    (SELECT "t2"."name"
FROM "public"."Order" AS "t1"
CROSS JOIN LATERAL "public"."get_user"("t1"."owner_id") AS "t2"
WHERE ("t1"."id" = "t0"."id"))
) AS result
FROM "public"."Order" AS "t0"
ORDER BY "t0"."qty" ASC
