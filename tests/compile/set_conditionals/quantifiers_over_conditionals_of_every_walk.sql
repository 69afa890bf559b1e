SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    CASE WHEN "t0"."active" THEN coalesce((SELECT coalesce(bool_and("t2"."active"), (true))
FROM "public"."User" AS "t1"
JOIN "public"."User.friends" AS "t3" ON "t3"."source" = "t1"."id"
JOIN "public"."User" AS "t2" ON "t2"."id" = "t3"."target"
WHERE ("t1"."id" = "t0"."best_friend_id")), (true)) ELSE FALSE END,
    CASE WHEN "t0"."active" THEN FALSE ELSE coalesce((SELECT coalesce(bool_and("t5"."active"), (true))
FROM "public"."User" AS "t4"
JOIN "public"."User.friends" AS "t6" ON "t6"."source" = "t4"."id"
JOIN "public"."User" AS "t5" ON "t5"."id" = "t6"."target"
WHERE ("t4"."id" = "t0"."best_friend_id")), (true)) END,
    CASE WHEN "t0"."active" THEN (NOT EXISTS((SELECT 1
FROM "public"."User" AS "t7"
JOIN "public"."User.friends" AS "t9" ON "t9"."source" = "t7"."id"
JOIN "public"."User" AS "t8" ON "t8"."id" = "t9"."target"
WHERE (("t7"."id" = "t0"."best_friend_id") AND (NOT ("t8"."age" > 30)))))) ELSE FALSE END,
    CASE WHEN "t0"."active" THEN (NOT EXISTS((SELECT 1
FROM "public"."Post" AS "t11"
WHERE (("t11"."author_id" = "t0"."id") AND (NOT ("t11"."views" > 1)))))) ELSE FALSE END,
    CASE WHEN "t0"."active" THEN FALSE ELSE (NOT EXISTS((SELECT 1
FROM "public"."Post" AS "t13"
WHERE (("t13"."author_id" = "t0"."id") AND (NOT ("t13"."views" > 1)))))) END,
    CASE WHEN "t0"."active" THEN (NOT EXISTS((SELECT 1
FROM "public"."Post" AS "t15"
WHERE (("t15"."author_id" = "t0"."id") AND EXISTS((SELECT 1
FROM "public"."Post" AS "t16"
JOIN "public"."Tagging" AS "t18" ON "t18"."post_id" = "t16"."id"
JOIN "public"."Tag" AS "t17" ON "t17"."id" = "t18"."tag_id"
WHERE (("t16"."id" = "t15"."id") AND (NOT ("t17"."name" = 'red'))))))))) ELSE FALSE END,
    CASE WHEN "t0"."active" THEN FALSE ELSE EXISTS((SELECT 1
FROM "public"."Post" AS "t20"
WHERE (("t20"."author_id" = "t0"."id") AND EXISTS((SELECT 1
FROM "public"."Post" AS "t21"
JOIN "public"."Tagging" AS "t23" ON "t23"."post_id" = "t21"."id"
JOIN "public"."Tag" AS "t22" ON "t22"."id" = "t23"."tag_id"
WHERE (("t21"."id" = "t20"."id") AND ("t22"."name" = 'green'))))))) END
) AS result
FROM "public"."User" AS "t0"
ORDER BY "t0"."name" ASC
