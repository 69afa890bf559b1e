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
WHERE (("t17"."author_id" = "t0"."id") AND ('zz' = ANY(ARRAY(SELECT "t19"."name" FROM "public"."Post" AS "t18"
JOIN "public"."Tagging" AS "t20" ON "t20"."post_id" = "t18"."id"
JOIN "public"."Tag" AS "t19" ON "t19"."id" = "t20"."tag_id"
WHERE ("t18"."id" = "t17"."id")))))))),
    (NOT CASE WHEN EXISTS((SELECT "t24"."age"
FROM "public"."User" AS "t23"
JOIN "public"."User.friends" AS "t25" ON "t25"."source" = "t23"."id"
JOIN "public"."User" AS "t24" ON "t24"."id" = "t25"."target"
WHERE (("t23"."id" = "t0"."id") AND ("t24"."age" IS NOT NULL)))) THEN (NOT EXISTS((SELECT 1
FROM "public"."User.friends" AS "t21"
WHERE (("t21"."source" = "t0"."id") AND EXISTS((SELECT 1
FROM "public"."User" AS "t22"
WHERE (("t22"."id" = "t21"."target") AND ("t22"."age" = 42)))))))) ELSE (42 IS NOT NULL) END),
    (NOT EXISTS((SELECT 1
FROM "public"."User" AS "t26"
JOIN "public"."User.friends" AS "t28" ON "t28"."source" = "t26"."id"
JOIN "public"."User" AS "t27" ON "t27"."id" = "t28"."target"
WHERE (("t26"."id" = "t0"."id") AND (NOT CASE WHEN ("t27"."age" IS NOT NULL) THEN ("t27"."age" IS DISTINCT FROM 42) ELSE NULL END)))))
) AS result
FROM "public"."User" AS "t0"
ORDER BY "t0"."name" ASC
