SELECT ROW(("t1"."id" <> ALL((SELECT "t3"."id"
FROM "public"."User" AS "t2"
JOIN "public"."User" AS "t3" ON "t2"."best_friend_id" = "t3"."id")))) AS result
FROM "public"."User" AS "t0"
JOIN "public"."User" AS "t1" ON "t0"."best_friend_id" = "t1"."id"
WHERE (("t1"."id" <> ALL((SELECT "t3"."id"
FROM "public"."User" AS "t2"
JOIN "public"."User" AS "t3" ON "t2"."best_friend_id" = "t3"."id"))) IS NOT NULL)
