SELECT ROW(unnest(ARRAY(SELECT (NOT "t5"."v") FROM unnest(ARRAY(SELECT "t4"."v" FROM unnest(ARRAY(SELECT ("t1"."level" >= (SELECT "t3"."views"
FROM "public"."Post" AS "t3"
WHERE ("t3"."id" = "t2"."post_id"))) FROM "public"."Comment" AS "t2"
WHERE (((SELECT "t3"."views"
FROM "public"."Post" AS "t3"
WHERE ("t3"."id" = "t2"."post_id")) IS NOT NULL) AND ("t1"."level" IS NOT NULL)))) AS "t4"("v"))) AS "t5"("v")))) AS result
FROM "public"."User" AS "t0"
JOIN "public"."User" AS "t1" ON "t1"."best_friend_id" = "t0"."id"
WHERE ("t1"."level" IS NOT NULL)
