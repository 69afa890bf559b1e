UPDATE "public"."Order" AS "t0"
SET "owner_id" = (SELECT "t1"."id"
FROM "public"."get_user"(($1)::uuid) AS "t1")
WHERE ("t0"."qty" = 3)
RETURNING (
    'default::Order'::text,
    "t0"."id"::uuid
) AS result
