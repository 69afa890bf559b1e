SELECT ROW("t1"."title") AS result
FROM "public"."User" AS "t0"
JOIN "public"."Post" AS "t1" ON "t1"."author_id" = "t0"."id"
