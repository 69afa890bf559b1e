SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    EXISTS((SELECT 1
FROM "public"."User" AS "t1"
JOIN "public"."User.friends" AS "t3" ON "t3"."source" = "t1"."id"
JOIN "public"."User" AS "t2" ON "t2"."id" = "t3"."target"
WHERE (("t1"."id" = "t0"."id") AND ("t2"."age" <> 42)))),
    EXISTS((SELECT 1
FROM "public"."User" AS "t4"
JOIN "public"."User.friends" AS "t6" ON "t6"."source" = "t4"."id"
JOIN "public"."User" AS "t5" ON "t5"."id" = "t6"."target"
WHERE (("t4"."id" = "t0"."best_friend_id") AND ("t5"."age" <> 67)))),
    EXISTS((SELECT 1
FROM "public"."User" AS "t7"
JOIN "public"."User.friends" AS "t9" ON "t9"."source" = "t7"."id"
JOIN "public"."User" AS "t8" ON "t8"."id" = "t9"."target"
WHERE (("t7"."id" = "t0"."id") AND EXISTS((SELECT 1
FROM "public"."User" AS "t10"
JOIN "public"."User.friends" AS "t12" ON "t12"."source" = "t10"."id"
JOIN "public"."User" AS "t11" ON "t11"."id" = "t12"."target"
WHERE (("t10"."id" = "t8"."id") AND ("t11"."name" <> 'eve'))))))),
    EXISTS((SELECT 1
FROM "public"."Post" AS "t14"
WHERE (("t14"."author_id" = "t0"."id") AND EXISTS((SELECT 1
FROM "public"."Post" AS "t15"
JOIN "public"."Tagging" AS "t17" ON "t17"."post_id" = "t15"."id"
JOIN "public"."Tag" AS "t16" ON "t16"."id" = "t17"."tag_id"
WHERE (("t15"."id" = "t14"."id") AND ("t16"."name" <> 'zz'))))))),
    EXISTS((SELECT 1
FROM "public"."User" AS "t18"
JOIN "public"."User.friends" AS "t20" ON "t20"."source" = "t18"."id"
JOIN "public"."User" AS "t19" ON "t19"."id" = "t20"."target"
WHERE (("t18"."id" = "t0"."id") AND CASE WHEN ("t19"."age" IS NOT NULL) THEN ("t19"."age" IS DISTINCT FROM 42) ELSE NULL END))),
    EXISTS((SELECT 1
FROM "public"."User" AS "t21"
JOIN "public"."User.friends" AS "t23" ON "t23"."source" = "t21"."id"
JOIN "public"."User" AS "t22" ON "t22"."id" = "t23"."target"
WHERE (("t21"."id" = "t0"."id") AND EXISTS((SELECT 1
FROM "public"."User" AS "t25"
WHERE (("t25"."best_friend_id" = "t0"."id") AND ("t22"."name" <> "t25"."name"))))))),
    EXISTS((SELECT 1
FROM "public"."User" AS "t26"
JOIN "public"."User.friends" AS "t28" ON "t28"."source" = "t26"."id"
JOIN "public"."User" AS "t27" ON "t27"."id" = "t28"."target"
WHERE (("t26"."id" = "t0"."id") AND EXISTS((SELECT 1
FROM "public"."User" AS "t29"
JOIN "public"."User.friends" AS "t31" ON "t31"."source" = "t29"."id"
JOIN "public"."User" AS "t30" ON "t30"."id" = "t31"."target"
WHERE (("t29"."id" = "t27"."id") AND ("t27"."name" <> "t30"."name")))))))
) AS result
FROM "public"."User" AS "t0"
ORDER BY "t0"."name" ASC
