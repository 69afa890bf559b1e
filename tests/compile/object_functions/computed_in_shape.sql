SELECT (
    'default::Order'::text,
    "t0"."id"::uuid,
    "t0"."qty"::int8,
    ARRAY(SELECT (
    'default::User'::text,
    "t1"."id"::uuid,
    "t1"."name"::text
) FROM "public"."get_user"("t0"."owner_id") AS "t1")
) AS result
FROM "public"."Order" AS "t0"
ORDER BY "t0"."qty" ASC
