SELECT ROW(count(DISTINCT "t0"."name")) AS result
FROM "public"."User" AS "t0"
