SELECT ROW((("t1"."age" > 20) AND ("t1"."age" < 40))) AS result
FROM "public"."User" AS "t0"
JOIN "public"."User.friends" AS "t2" ON "t2"."source" = "t0"."id"
JOIN "public"."User" AS "t1" ON "t1"."id" = "t2"."target"
WHERE ((("t1"."age" > 20) AND ("t1"."age" < 40)) IS NOT NULL)
