SELECT ROW(unnest(ARRAY(SELECT lower(upper("t3"."title")) FROM "public"."Post" AS "t1"
JOIN "public"."User" AS "t2" ON "t1"."author_id" = "t2"."id"
JOIN "public"."Comment" AS "t3" ON "t3"."author_id" = "t2"."id"
WHERE ("t1"."id" = "t0"."id")))) AS result
FROM "public"."Post" AS "t0"
