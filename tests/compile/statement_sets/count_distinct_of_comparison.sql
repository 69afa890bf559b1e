SELECT ROW(count(DISTINCT ("t0"."age" > 20))) AS result
FROM "public"."User" AS "t0"
