INSERT INTO "public"."Order" ("qty", "price", "owner_id") VALUES (9, 1, (SELECT "t1"."id"
FROM "public"."get_user"(($1)::uuid) AS "t1"))
RETURNING (
    'default::Order'::text,
    "id"::uuid
) AS result
