SELECT ROW(("t1"."id" = ANY((SELECT "t2"."id"
FROM "public"."User" AS "t2"
WHERE "t2"."active")))) AS result
FROM "public"."User" AS "t0"
JOIN "public"."User" AS "t1" ON "t0"."best_friend_id" = "t1"."id"
WHERE (("t1"."id" = ANY((SELECT "t2"."id"
FROM "public"."User" AS "t2"
WHERE "t2"."active"))) IS NOT NULL)
ORDER BY "t1"."name" ASC
