SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    EXISTS((SELECT 1
FROM "public"."User" AS "t1"
JOIN "public"."User.friends" AS "t3" ON "t3"."source" = "t1"."id"
JOIN "public"."User" AS "t2" ON "t2"."id" = "t3"."target"
WHERE (("t1"."id" = "t0"."id") AND ("t2"."name" = ANY(ARRAY(SELECT "t7"."name" FROM "public"."User" AS "t4"
JOIN "public"."User.friends" AS "t6" ON "t6"."source" = "t4"."id"
JOIN "public"."User" AS "t5" ON "t5"."id" = "t6"."target"
JOIN "public"."User.friends" AS "t8" ON "t8"."source" = "t5"."id"
JOIN "public"."User" AS "t7" ON "t7"."id" = "t8"."target"
WHERE ("t4"."id" = "t0"."id"))))))),
    (NOT EXISTS((SELECT 1
FROM "public"."User" AS "t9"
JOIN "public"."User.friends" AS "t11" ON "t11"."source" = "t9"."id"
JOIN "public"."User" AS "t10" ON "t10"."id" = "t11"."target"
WHERE (("t9"."id" = "t0"."id") AND (NOT ("t10"."name" = ANY(ARRAY(SELECT "t15"."name" FROM "public"."User" AS "t12"
JOIN "public"."User.friends" AS "t14" ON "t14"."source" = "t12"."id"
JOIN "public"."User" AS "t13" ON "t13"."id" = "t14"."target"
JOIN "public"."User.friends" AS "t16" ON "t16"."source" = "t13"."id"
JOIN "public"."User" AS "t15" ON "t15"."id" = "t16"."target"
WHERE ("t12"."id" = "t0"."id"))))))))),
    (NOT EXISTS((SELECT 1
FROM "public"."User" AS "t17"
JOIN "public"."User.friends" AS "t19" ON "t19"."source" = "t17"."id"
JOIN "public"."User" AS "t18" ON "t18"."id" = "t19"."target"
WHERE (("t17"."id" = "t0"."id") AND (NOT ("t18"."name" NOT IN (SELECT "t23"."name" FROM "public"."User" AS "t20"
JOIN "public"."User.friends" AS "t22" ON "t22"."source" = "t20"."id"
JOIN "public"."User" AS "t21" ON "t21"."id" = "t22"."target"
JOIN "public"."User.friends" AS "t24" ON "t24"."source" = "t21"."id"
JOIN "public"."User" AS "t23" ON "t23"."id" = "t24"."target"
WHERE ("t20"."id" = "t0"."id"))))))))
) AS result
FROM "public"."User" AS "t0"
ORDER BY "t0"."name" ASC
