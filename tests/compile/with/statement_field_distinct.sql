SELECT ROW("t1"."name") AS result
FROM "public"."User" AS "t1"
WHERE EXISTS (SELECT 1 FROM "public"."User" AS "t0" WHERE "t1"."id" = "t0"."best_friend_id")
GROUP BY "t1"."name"
