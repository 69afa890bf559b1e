SELECT ROW(("t0"."id" = ANY((SELECT "t1"."id"
FROM "public"."User" AS "t1"
WHERE ("t1"."age" > 10))))) AS result
FROM "public"."User" AS "t0"
