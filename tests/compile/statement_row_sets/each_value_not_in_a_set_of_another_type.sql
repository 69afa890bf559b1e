SELECT ROW(unnest(ARRAY(SELECT CASE WHEN (length("t3"."body")::int8 IS NOT NULL) THEN (length("t3"."body")::int8 <> ALL(ARRAY(SELECT ("t6"."age" - 28) FROM "public"."Comment" AS "t4"
JOIN "public"."Post" AS "t5" ON "t4"."post_id" = "t5"."id"
JOIN "public"."User" AS "t6" ON "t5"."author_id" = "t6"."id"
WHERE (("t6"."age" IS NOT NULL) AND (("t6"."age" - 28) IS NOT NULL))))) ELSE NULL END FROM "public"."User" AS "t1"
JOIN "public"."User" AS "t2" ON "t1"."best_friend_id" = "t2"."id"
JOIN "public"."Comment" AS "t3" ON "t3"."author_id" = "t2"."id"
WHERE ("t1"."id" = "t0"."id")))) AS result
FROM "public"."User" AS "t0"
