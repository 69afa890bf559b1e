SELECT ROW(unnest(ARRAY(SELECT (NOT "t6"."v") FROM unnest(ARRAY(SELECT "t5"."v" FROM unnest(ARRAY(SELECT ("t1"."email" = unnest(ARRAY(SELECT "t4"."email" FROM "public"."User" AS "t4"
WHERE (("t4"."best_friend_id" = "t2"."id") AND ("t4"."email" IS NOT NULL))))) FROM "public"."User" AS "t2"
WHERE ("t1"."email" IS NOT NULL))) AS "t5"("v"))) AS "t6"("v")))) AS result
FROM "public"."Post" AS "t0"
JOIN "public"."User" AS "t1" ON "t0"."author_id" = "t1"."id"
WHERE ("t1"."email" IS NOT NULL)
