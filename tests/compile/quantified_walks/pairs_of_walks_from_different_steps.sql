SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    (NOT EXISTS((SELECT 1
FROM "public"."User" AS "t1"
JOIN "public"."User.friends" AS "t3" ON "t3"."source" = "t1"."id"
JOIN "public"."User" AS "t2" ON "t2"."id" = "t3"."target"
WHERE (("t1"."id" = "t0"."id") AND EXISTS((SELECT 1
FROM "public"."User" AS "t5"
WHERE (("t5"."best_friend_id" = "t0"."id") AND (NOT ("t2"."name" = "t5"."name"))))))))),
    (NOT EXISTS((SELECT 1
FROM "public"."Post" AS "t7"
WHERE (("t7"."author_id" = "t0"."id") AND EXISTS((SELECT 1
FROM "public"."User" AS "t8"
JOIN "public"."User.friends" AS "t10" ON "t10"."source" = "t8"."id"
JOIN "public"."User" AS "t9" ON "t9"."id" = "t10"."target"
WHERE (("t8"."id" = "t0"."id") AND (NOT ("t7"."views" < "t9"."age"))))))))),
    EXISTS((SELECT 1
FROM "public"."Post" AS "t12"
WHERE (("t12"."author_id" = "t0"."id") AND EXISTS((SELECT 1
FROM "public"."User" AS "t13"
JOIN "public"."User.friends" AS "t15" ON "t15"."source" = "t13"."id"
JOIN "public"."User" AS "t14" ON "t14"."id" = "t15"."target"
WHERE (("t13"."id" = "t0"."id") AND ("t12"."views" < "t14"."age"))))))),
    (NOT EXISTS((SELECT 1
FROM "public"."User" AS "t16"
JOIN "public"."User.friends" AS "t18" ON "t18"."source" = "t16"."id"
JOIN "public"."User" AS "t17" ON "t17"."id" = "t18"."target"
WHERE (("t16"."id" = "t0"."id") AND (NOT ("t0"."age" > "t17"."age"))))))
) AS result
FROM "public"."User" AS "t0"
ORDER BY "t0"."name" ASC
