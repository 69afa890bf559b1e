SELECT ROW(count(DISTINCT COALESCE("t0"."level", 1))) AS result
FROM "public"."User" AS "t0"
