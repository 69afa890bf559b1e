SELECT ROW("t3"."name") AS result
FROM "public"."User" AS "t0"
JOIN "public"."User.friends" AS "t2" ON "t2"."source" = "t0"."id"
JOIN "public"."User" AS "t1" ON "t1"."id" = "t2"."target"
JOIN "public"."User.friends" AS "t4" ON "t4"."source" = "t1"."id"
JOIN "public"."User" AS "t3" ON "t3"."id" = "t4"."target"
WHERE ("t1"."age" < 18)
