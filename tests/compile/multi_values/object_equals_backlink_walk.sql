SELECT (
    'default::Post'::text,
    "t0"."id"::uuid,
    "t0"."title"::text,
    CASE WHEN ((SELECT "t2"."id"
FROM "public"."User" AS "t1"
JOIN "public"."User" AS "t2" ON "t1"."best_friend_id" = "t2"."id"
WHERE ("t1"."id" = "t0"."author_id")) IS NOT NULL) THEN ((SELECT "t2"."id"
FROM "public"."User" AS "t1"
JOIN "public"."User" AS "t2" ON "t1"."best_friend_id" = "t2"."id"
WHERE ("t1"."id" = "t0"."author_id")) = ANY(ARRAY(SELECT "t5"."id" FROM "public"."Comment" AS "t4"
JOIN "public"."User" AS "t5" ON "t4"."author_id" = "t5"."id"
WHERE ("t4"."post_id" = "t0"."id")))) ELSE NULL END
) AS result
FROM "public"."Post" AS "t0"
ORDER BY "t0"."title" ASC
