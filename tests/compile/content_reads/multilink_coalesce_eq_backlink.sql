SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    CASE WHEN (EXISTS((SELECT "t6"."email"
FROM "public"."User" AS "t5"
JOIN "public"."User.friends" AS "t7" ON "t7"."source" = "t5"."id"
JOIN "public"."User" AS "t6" ON "t6"."id" = "t7"."target"
WHERE (("t5"."id" = "t0"."id") AND ("t6"."email" IS NOT NULL)))) AND EXISTS((SELECT "t2"."email"
FROM "public"."User" AS "t2"
WHERE (("t2"."best_friend_id" = "t0"."id") AND ("t2"."email" IS NOT NULL))))) THEN EXISTS((SELECT 1
FROM "public"."User.friends" AS "t3"
WHERE (("t3"."source" = "t0"."id") AND EXISTS((SELECT 1
FROM "public"."User" AS "t4"
WHERE (("t4"."id" = "t3"."target") AND ("t4"."email" = ANY(ARRAY(SELECT "t2"."email" FROM "public"."User" AS "t2"
WHERE (("t2"."best_friend_id" = "t0"."id") AND ("t2"."email" IS NOT NULL))))))))))) ELSE (NOT (EXISTS((SELECT "t6"."email"
FROM "public"."User" AS "t5"
JOIN "public"."User.friends" AS "t7" ON "t7"."source" = "t5"."id"
JOIN "public"."User" AS "t6" ON "t6"."id" = "t7"."target"
WHERE (("t5"."id" = "t0"."id") AND ("t6"."email" IS NOT NULL)))) OR EXISTS((SELECT "t2"."email"
FROM "public"."User" AS "t2"
WHERE (("t2"."best_friend_id" = "t0"."id") AND ("t2"."email" IS NOT NULL)))))) END
) AS result
FROM "public"."User" AS "t0"
ORDER BY "t0"."name" ASC
