SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    CASE WHEN CASE WHEN "t0"."active" THEN EXISTS((SELECT 1
FROM "public"."User" AS "t1"
JOIN "public"."User.friends" AS "t3" ON "t3"."source" = "t1"."id"
JOIN "public"."User" AS "t2" ON "t2"."id" = "t3"."target"
WHERE (("t1"."id" = "t0"."id") AND (("t2"."age" > 40) IS NOT NULL)))) ELSE EXISTS((SELECT 1
FROM "public"."Post" AS "t5"
WHERE (("t5"."author_id" = "t0"."id") AND (("t5"."views" > 5) IS NOT NULL)))) END THEN CASE WHEN "t0"."active" THEN EXISTS((SELECT 1
FROM "public"."User" AS "t6"
JOIN "public"."User.friends" AS "t8" ON "t8"."source" = "t6"."id"
JOIN "public"."User" AS "t7" ON "t7"."id" = "t8"."target"
WHERE (("t6"."id" = "t0"."id") AND ("t7"."age" > 40)))) ELSE EXISTS((SELECT 1
FROM "public"."Post" AS "t10"
WHERE (("t10"."author_id" = "t0"."id") AND ("t10"."views" > 5)))) END ELSE TRUE END,
    CASE WHEN "t0"."active" THEN CASE WHEN EXISTS((SELECT 1
FROM "public"."User" AS "t11"
JOIN "public"."User.friends" AS "t13" ON "t13"."source" = "t11"."id"
JOIN "public"."User" AS "t12" ON "t12"."id" = "t13"."target"
WHERE (("t11"."id" = "t0"."id") AND (("t12"."age" > 20) IS NOT NULL)))) THEN (NOT EXISTS((SELECT 1
FROM "public"."User" AS "t14"
JOIN "public"."User.friends" AS "t16" ON "t16"."source" = "t14"."id"
JOIN "public"."User" AS "t15" ON "t15"."id" = "t16"."target"
WHERE (("t14"."id" = "t0"."id") AND (NOT ("t15"."age" > 20)))))) ELSE FALSE END ELSE TRUE END,
    CASE WHEN "t0"."active" THEN CASE WHEN (COALESCE("t0"."age", 0) > 26) THEN coalesce((SELECT coalesce(bool_or("t18"."active"), (false))
FROM "public"."User" AS "t17"
JOIN "public"."User.friends" AS "t19" ON "t19"."source" = "t17"."id"
JOIN "public"."User" AS "t18" ON "t18"."id" = "t19"."target"
WHERE ("t17"."id" = "t0"."id")), (false)) ELSE coalesce((SELECT coalesce(bool_or("t21"."active"), (false))
FROM "public"."User" AS "t21"
WHERE ("t21"."best_friend_id" = "t0"."id")), (false)) END ELSE FALSE END,
    (NOT CASE WHEN "t0"."active" THEN CASE WHEN EXISTS((SELECT 1
FROM "public"."User" AS "t22"
JOIN "public"."User.friends" AS "t24" ON "t24"."source" = "t22"."id"
JOIN "public"."User" AS "t23" ON "t23"."id" = "t24"."target"
WHERE (("t22"."id" = "t0"."id") AND ("t23"."age" IS NOT NULL)))) THEN (NOT EXISTS((SELECT 1
FROM "public"."User" AS "t25"
JOIN "public"."User.friends" AS "t27" ON "t27"."source" = "t25"."id"
JOIN "public"."User" AS "t26" ON "t26"."id" = "t27"."target"
WHERE (("t25"."id" = "t0"."id") AND (NOT ("t26"."age" > 26)))))) ELSE (50 > 26) END ELSE (NOT EXISTS((SELECT 1
FROM "public"."Post" AS "t29"
WHERE (("t29"."author_id" = "t0"."id") AND (NOT ("t29"."views" < 9)))))) END)
) AS result
FROM "public"."User" AS "t0"
ORDER BY "t0"."name" ASC
