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
    (NOT (67 = ANY(ARRAY(SELECT "t11"."age" FROM "public"."User" AS "t9"
JOIN "public"."User" AS "t10" ON "t9"."best_friend_id" = "t10"."id"
JOIN "public"."User.friends" AS "t12" ON "t12"."source" = "t10"."id"
JOIN "public"."User" AS "t11" ON "t11"."id" = "t12"."target"
WHERE (("t9"."id" = "t0"."id") AND ("t11"."age" IS NOT NULL)))))),
    (NOT EXISTS((SELECT 1
FROM "public"."Post" AS "t17"
WHERE (("t17"."author_id" = "t0"."id") AND EXISTS((SELECT 1
FROM "public"."Tagging" AS "t18"
WHERE (("t18"."post_id" = "t17"."id") AND EXISTS((SELECT 1
FROM "public"."Tag" AS "t19"
WHERE (("t19"."id" = "t18"."tag_id") AND ("t19"."name" = 'zz'))))))))))),
    (NOT CASE WHEN EXISTS((SELECT "t23"."age"
FROM "public"."User" AS "t22"
JOIN "public"."User.friends" AS "t24" ON "t24"."source" = "t22"."id"
JOIN "public"."User" AS "t23" ON "t23"."id" = "t24"."target"
WHERE (("t22"."id" = "t0"."id") AND ("t23"."age" IS NOT NULL)))) THEN (NOT EXISTS((SELECT 1
FROM "public"."User.friends" AS "t20"
WHERE (("t20"."source" = "t0"."id") AND EXISTS((SELECT 1
FROM "public"."User" AS "t21"
WHERE (("t21"."id" = "t20"."target") AND ("t21"."age" = 42)))))))) ELSE (42 IS NOT NULL) END),
    (NOT EXISTS((SELECT 1
FROM "public"."User" AS "t25"
JOIN "public"."User.friends" AS "t27" ON "t27"."source" = "t25"."id"
JOIN "public"."User" AS "t26" ON "t26"."id" = "t27"."target"
WHERE (("t25"."id" = "t0"."id") AND (NOT CASE WHEN ("t26"."age" IS NOT NULL) THEN ("t26"."age" IS DISTINCT FROM 42) ELSE NULL END)))))
) AS result
FROM "public"."User" AS "t0"
ORDER BY "t0"."name" ASC
