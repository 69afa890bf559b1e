SELECT ROW(coalesce(bool_and(COALESCE(("t0"."age" > 5), TRUE)), (true))) AS result
FROM "public"."User" AS "t0"
