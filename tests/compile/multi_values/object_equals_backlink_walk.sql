SELECT (
    'default::Post'::text,
    "t0"."id"::uuid,
    "t0"."title"::text,
    CASE WHEN ((SELECT "t3"."id"
FROM "public"."Post" AS "t1"
JOIN "public"."User" AS "t2" ON "t1"."author_id" = "t2"."id"
JOIN "public"."User" AS "t3" ON "t2"."best_friend_id" = "t3"."id"
WHERE ("t1"."id" = "t0"."id")) IS NOT NULL) THEN ((SELECT "t3"."id"
FROM "public"."Post" AS "t1"
JOIN "public"."User" AS "t2" ON "t1"."author_id" = "t2"."id"
JOIN "public"."User" AS "t3" ON "t2"."best_friend_id" = "t3"."id"
WHERE ("t1"."id" = "t0"."id")) = ANY(ARRAY(SELECT "t6"."id" FROM "public"."Comment" AS "t5"
JOIN "public"."User" AS "t6" ON "t5"."author_id" = "t6"."id"
WHERE ("t5"."post_id" = "t0"."id")))) ELSE NULL END
) AS result
FROM "public"."Post" AS "t0"
ORDER BY "t0"."title" ASC
