SELECT (
    'default::User'::text,
    "t1"."id"::uuid,
    "t1"."name"::text
) AS result
FROM "public"."Order" AS "t0"
CROSS JOIN LATERAL "public"."get_user"("t0"."owner_id") AS "t1"
WHERE ("t1"."age" > 25)
