SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    (NOT EXISTS((SELECT 1
FROM "public"."User" AS "t1"
JOIN "public"."User.friends" AS "t3" ON "t3"."source" = "t1"."id"
JOIN "public"."User" AS "t2" ON "t2"."id" = "t3"."target"
WHERE (("t1"."id" = "t0"."best_friend_id") AND (NOT ("t2"."age" <> 67)))))),
    (NOT (67 = ANY(ARRAY(SELECT "t8"."age" FROM "public"."User" AS "t7"
JOIN "public"."User.friends" AS "t9" ON "t9"."source" = "t7"."id"
JOIN "public"."User" AS "t8" ON "t8"."id" = "t9"."target"
WHERE (("t7"."id" = "t0"."best_friend_id") AND ("t8"."age" IS NOT NULL)))))),
    (NOT EXISTS((SELECT 1
FROM "public"."Post" AS "t14"
WHERE (("t14"."author_id" = "t0"."id") AND EXISTS((SELECT 1
FROM "public"."Tagging" AS "t15"
WHERE (("t15"."post_id" = "t14"."id") AND EXISTS((SELECT 1
FROM "public"."Tag" AS "t16"
WHERE (("t16"."id" = "t15"."tag_id") AND ("t16"."name" = 'zz'))))))))))),
    (NOT CASE WHEN EXISTS((SELECT "t20"."age"
FROM "public"."User" AS "t19"
JOIN "public"."User.friends" AS "t21" ON "t21"."source" = "t19"."id"
JOIN "public"."User" AS "t20" ON "t20"."id" = "t21"."target"
WHERE (("t19"."id" = "t0"."id") AND ("t20"."age" IS NOT NULL)))) THEN (NOT EXISTS((SELECT 1
FROM "public"."User.friends" AS "t17"
WHERE (("t17"."source" = "t0"."id") AND EXISTS((SELECT 1
FROM "public"."User" AS "t18"
WHERE (("t18"."id" = "t17"."target") AND ("t18"."age" = 42)))))))) ELSE (42 IS NOT NULL) END),
    (NOT EXISTS((SELECT 1
FROM "public"."User" AS "t22"
JOIN "public"."User.friends" AS "t24" ON "t24"."source" = "t22"."id"
JOIN "public"."User" AS "t23" ON "t23"."id" = "t24"."target"
WHERE (("t22"."id" = "t0"."id") AND (NOT CASE WHEN ("t23"."age" IS NOT NULL) THEN ("t23"."age" IS DISTINCT FROM 42) ELSE NULL END)))))
) AS result
FROM "public"."User" AS "t0"
ORDER BY "t0"."name" ASC
