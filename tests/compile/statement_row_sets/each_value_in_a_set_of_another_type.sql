SELECT ROW(unnest(ARRAY(SELECT (length("t2"."body")::int8 = ANY(ARRAY(SELECT ("t5"."age" - 28) FROM "public"."Comment" AS "t3"
JOIN "public"."Post" AS "t4" ON "t3"."post_id" = "t4"."id"
JOIN "public"."User" AS "t5" ON "t4"."author_id" = "t5"."id"
WHERE (("t5"."age" IS NOT NULL) AND (("t5"."age" - 28) IS NOT NULL))))) FROM "public"."Comment" AS "t2"
WHERE ("t2"."author_id" = "t0"."best_friend_id")))) AS result
FROM "public"."User" AS "t0"
