SELECT ROW(("t1"."name" || "t1"."name")) AS result
FROM "public"."User" AS "t0"
JOIN "public"."User.friends" AS "t2" ON "t2"."source" = "t0"."id"
JOIN "public"."User" AS "t1" ON "t1"."id" = "t2"."target"
WHERE (("t1"."name" || "t1"."name") IS NOT NULL)
