SELECT ROW(coalesce(sum(DISTINCT COALESCE("t0"."level", 1)), (0))) AS result
FROM "public"."User" AS "t0"
