SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    CASE WHEN "t0"."active" THEN coalesce((SELECT coalesce(bool_and("t3"."active"), (true))
FROM "public"."User" AS "t1"
JOIN "public"."User" AS "t2" ON "t1"."best_friend_id" = "t2"."id"
JOIN "public"."User.friends" AS "t4" ON "t4"."source" = "t2"."id"
JOIN "public"."User" AS "t3" ON "t3"."id" = "t4"."target"
WHERE ("t1"."id" = "t0"."id")), (true)) ELSE FALSE END,
    CASE WHEN "t0"."active" THEN FALSE ELSE coalesce((SELECT coalesce(bool_and("t7"."active"), (true))
FROM "public"."User" AS "t5"
JOIN "public"."User" AS "t6" ON "t5"."best_friend_id" = "t6"."id"
JOIN "public"."User.friends" AS "t8" ON "t8"."source" = "t6"."id"
JOIN "public"."User" AS "t7" ON "t7"."id" = "t8"."target"
WHERE ("t5"."id" = "t0"."id")), (true)) END,
    CASE WHEN "t0"."active" THEN (NOT EXISTS((SELECT 1
FROM "public"."User" AS "t9"
JOIN "public"."User" AS "t10" ON "t9"."best_friend_id" = "t10"."id"
JOIN "public"."User.friends" AS "t12" ON "t12"."source" = "t10"."id"
JOIN "public"."User" AS "t11" ON "t11"."id" = "t12"."target"
WHERE (("t9"."id" = "t0"."id") AND (NOT ("t11"."age" > 30)))))) ELSE FALSE END,
    CASE WHEN "t0"."active" THEN (NOT EXISTS((SELECT 1
FROM "public"."Post" AS "t14"
WHERE (("t14"."author_id" = "t0"."id") AND (NOT ("t14"."views" > 1)))))) ELSE FALSE END,
    CASE WHEN "t0"."active" THEN FALSE ELSE (NOT EXISTS((SELECT 1
FROM "public"."Post" AS "t16"
WHERE (("t16"."author_id" = "t0"."id") AND (NOT ("t16"."views" > 1)))))) END,
    CASE WHEN "t0"."active" THEN (NOT EXISTS((SELECT 1
FROM "public"."Post" AS "t18"
WHERE (("t18"."author_id" = "t0"."id") AND EXISTS((SELECT 1
FROM "public"."Post" AS "t19"
JOIN "public"."Tagging" AS "t21" ON "t21"."post_id" = "t19"."id"
JOIN "public"."Tag" AS "t20" ON "t20"."id" = "t21"."tag_id"
WHERE (("t19"."id" = "t18"."id") AND (NOT ("t20"."name" = 'red'))))))))) ELSE FALSE END,
    CASE WHEN "t0"."active" THEN FALSE ELSE EXISTS((SELECT 1
FROM "public"."Post" AS "t23"
WHERE (("t23"."author_id" = "t0"."id") AND EXISTS((SELECT 1
FROM "public"."Post" AS "t24"
JOIN "public"."Tagging" AS "t26" ON "t26"."post_id" = "t24"."id"
JOIN "public"."Tag" AS "t25" ON "t25"."id" = "t26"."tag_id"
WHERE (("t24"."id" = "t23"."id") AND ("t25"."name" = 'green'))))))) END
) AS result
FROM "public"."User" AS "t0"
ORDER BY "t0"."name" ASC
