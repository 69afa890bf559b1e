SELECT ROW((NOT ("t1"."age" > 20))) AS result
FROM "public"."User" AS "t0"
JOIN "public"."User.friends" AS "t2" ON "t2"."source" = "t0"."id"
JOIN "public"."User" AS "t1" ON "t1"."id" = "t2"."target"
WHERE (("t1"."age" IS NOT NULL) AND ((NOT ("t1"."age" > 20)) IS NOT NULL))
