SELECT ROW(upper("t0"."name")) AS result
FROM "public"."User" AS "t0"
ORDER BY upper("t0"."name") ASC NULLS LAST
