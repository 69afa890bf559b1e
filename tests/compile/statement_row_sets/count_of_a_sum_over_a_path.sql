SELECT ROW(count(("t0"."age" + 1))) AS result
FROM "public"."User" AS "t0"
