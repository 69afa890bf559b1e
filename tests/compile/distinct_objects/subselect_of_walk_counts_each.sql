SELECT ROW(v) AS result, v FROM (SELECT (SELECT count(*)
FROM "public"."User" AS "t0"
JOIN "public"."User" AS "t1" ON "t0"."best_friend_id" = "t1"."id") AS v OFFSET 0) AS _scalar
