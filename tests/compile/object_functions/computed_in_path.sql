SELECT ROW("t1"."name") AS result
FROM "public"."Order" AS "t0"
CROSS JOIN LATERAL "public"."get_user"("t0"."owner_id") AS "t1"
