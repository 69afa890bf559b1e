SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    (NOT EXISTS((SELECT 1
FROM "public"."User" AS "t1"
JOIN "public"."User" AS "t2" ON "t1"."best_friend_id" = "t2"."id"
JOIN "public"."User.friends" AS "t4" ON "t4"."source" = "t2"."id"
JOIN "public"."User" AS "t3" ON "t3"."id" = "t4"."target"
WHERE (("t1"."id" = "t0"."id") AND (NOT ("t3"."age" <> 67)))))),
    (NOT (67 = ANY(ARRAY(SELECT "t9"."age" FROM "public"."User" AS "t8"
JOIN "public"."User.friends" AS "t10" ON "t10"."source" = "t8"."id"
JOIN "public"."User" AS "t9" ON "t9"."id" = "t10"."target"
WHERE (("t8"."id" = "t0"."best_friend_id") AND ("t9"."age" IS NOT NULL)))))),
    (NOT EXISTS((SELECT 1
FROM "public"."Post" AS "t15"
WHERE (("t15"."author_id" = "t0"."id") AND EXISTS((SELECT 1
FROM "public"."Tagging" AS "t16"
WHERE (("t16"."post_id" = "t15"."id") AND EXISTS((SELECT 1
FROM "public"."Tag" AS "t17"
WHERE (("t17"."id" = "t16"."tag_id") AND ("t17"."name" = 'zz'))))))))))),
    (NOT CASE WHEN EXISTS((SELECT "t21"."age"
FROM "public"."User" AS "t20"
JOIN "public"."User.friends" AS "t22" ON "t22"."source" = "t20"."id"
JOIN "public"."User" AS "t21" ON "t21"."id" = "t22"."target"
WHERE (("t20"."id" = "t0"."id") AND ("t21"."age" IS NOT NULL)))) THEN (NOT EXISTS((SELECT 1
FROM "public"."User.friends" AS "t18"
WHERE (("t18"."source" = "t0"."id") AND EXISTS((SELECT 1
FROM "public"."User" AS "t19"
WHERE (("t19"."id" = "t18"."target") AND ("t19"."age" = 42)))))))) ELSE (42 IS NOT NULL) END),
    (NOT EXISTS((SELECT 1
FROM "public"."User" AS "t23"
JOIN "public"."User.friends" AS "t25" ON "t25"."source" = "t23"."id"
JOIN "public"."User" AS "t24" ON "t24"."id" = "t25"."target"
WHERE (("t23"."id" = "t0"."id") AND (NOT CASE WHEN ("t24"."age" IS NOT NULL) THEN ("t24"."age" IS DISTINCT FROM 42) ELSE NULL END)))))
) AS result
FROM "public"."User" AS "t0"
ORDER BY "t0"."name" ASC
