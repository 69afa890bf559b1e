SELECT (
    'default::Order'::text,
    "t0"."id"::uuid,
    "t0"."qty"::int8
) AS result
FROM "public"."Order" AS "t0"
WHERE EXISTS((SELECT "t2"."id"
FROM "public"."Order" AS "t1"
CROSS JOIN LATERAL "public"."get_user"("t1"."owner_id") AS "t2"
WHERE (("t1"."id" = "t0"."id") AND ("t2"."age" > 25))))
ORDER BY "t0"."qty" ASC
