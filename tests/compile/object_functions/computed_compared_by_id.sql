SELECT (
    'default::Order'::text,
    "t0"."id"::uuid,
    "t0"."qty"::int8
) AS result
FROM "public"."Order" AS "t0"
WHERE ((SELECT "t3"."id"
FROM "public"."Order" AS "t2"
CROSS JOIN LATERAL "public"."get_user"("t2"."owner_id") AS "t3"
WHERE ("t2"."id" = "t0"."id")) = (SELECT "t1"."id"
FROM "public"."get_user"(($1)::uuid) AS "t1"))
