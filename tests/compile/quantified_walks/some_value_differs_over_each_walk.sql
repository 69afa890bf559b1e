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
JOIN "public"."User" AS "t5" ON "t4"."best_friend_id" = "t5"."id"
JOIN "public"."User.friends" AS "t7" ON "t7"."source" = "t5"."id"
JOIN "public"."User" AS "t6" ON "t6"."id" = "t7"."target"
WHERE (("t4"."id" = "t0"."id") AND ("t6"."age" <> 67)))),
    EXISTS((SELECT 1
FROM "public"."User" AS "t8"
JOIN "public"."User.friends" AS "t10" ON "t10"."source" = "t8"."id"
JOIN "public"."User" AS "t9" ON "t9"."id" = "t10"."target"
WHERE (("t8"."id" = "t0"."id") AND EXISTS((SELECT 1
FROM "public"."User" AS "t11"
JOIN "public"."User.friends" AS "t13" ON "t13"."source" = "t11"."id"
JOIN "public"."User" AS "t12" ON "t12"."id" = "t13"."target"
WHERE (("t11"."id" = "t9"."id") AND ("t12"."name" <> 'eve'))))))),
    EXISTS((SELECT 1
FROM "public"."Post" AS "t15"
WHERE (("t15"."author_id" = "t0"."id") AND EXISTS((SELECT 1
FROM "public"."Post" AS "t16"
JOIN "public"."Tagging" AS "t18" ON "t18"."post_id" = "t16"."id"
JOIN "public"."Tag" AS "t17" ON "t17"."id" = "t18"."tag_id"
WHERE (("t16"."id" = "t15"."id") AND ("t17"."name" <> 'zz'))))))),
    EXISTS((SELECT 1
FROM "public"."User" AS "t19"
JOIN "public"."User.friends" AS "t21" ON "t21"."source" = "t19"."id"
JOIN "public"."User" AS "t20" ON "t20"."id" = "t21"."target"
WHERE (("t19"."id" = "t0"."id") AND CASE WHEN ("t20"."age" IS NOT NULL) THEN ("t20"."age" IS DISTINCT FROM 42) ELSE NULL END))),
    EXISTS((SELECT 1
FROM "public"."User" AS "t22"
JOIN "public"."User.friends" AS "t24" ON "t24"."source" = "t22"."id"
JOIN "public"."User" AS "t23" ON "t23"."id" = "t24"."target"
WHERE (("t22"."id" = "t0"."id") AND EXISTS((SELECT 1
FROM "public"."User" AS "t26"
WHERE (("t26"."best_friend_id" = "t0"."id") AND ("t23"."name" <> "t26"."name"))))))),
    EXISTS((SELECT 1
FROM "public"."User" AS "t27"
JOIN "public"."User.friends" AS "t29" ON "t29"."source" = "t27"."id"
JOIN "public"."User" AS "t28" ON "t28"."id" = "t29"."target"
WHERE (("t27"."id" = "t0"."id") AND EXISTS((SELECT 1
FROM "public"."User" AS "t30"
JOIN "public"."User.friends" AS "t32" ON "t32"."source" = "t30"."id"
JOIN "public"."User" AS "t31" ON "t31"."id" = "t32"."target"
WHERE (("t30"."id" = "t28"."id") AND ("t28"."name" <> "t31"."name")))))))
) AS result
FROM "public"."User" AS "t0"
ORDER BY "t0"."name" ASC
