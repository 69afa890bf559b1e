SELECT ROW("t1"."name") AS result
FROM "public"."User" AS "t0"
JOIN "public"."User" AS "t1" ON "t0"."best_friend_id" = "t1"."id"
GROUP BY "t1"."name"
