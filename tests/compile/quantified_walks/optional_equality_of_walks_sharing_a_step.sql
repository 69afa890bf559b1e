SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text
) AS result
FROM "public"."User" AS "t0"
WHERE (EXISTS((SELECT 1
FROM "public"."User" AS "t1"
JOIN "public"."User.friends" AS "t3" ON "t3"."source" = "t1"."id"
JOIN "public"."User" AS "t2" ON "t2"."id" = "t3"."target"
WHERE (("t1"."id" = "t0"."id") AND EXISTS((SELECT 1
FROM "public"."User" AS "t4"
JOIN "public"."User.friends" AS "t6" ON "t6"."source" = "t4"."id"
JOIN "public"."User" AS "t5" ON "t5"."id" = "t6"."target"
WHERE (("t4"."id" = "t2"."id") AND ("t2"."name" = "t5"."name"))))))) OR (NOT (EXISTS((SELECT 1
FROM "public"."User" AS "t7"
JOIN "public"."User.friends" AS "t9" ON "t9"."source" = "t7"."id"
JOIN "public"."User" AS "t8" ON "t8"."id" = "t9"."target"
WHERE (("t7"."id" = "t0"."id") AND ("t8"."name" IS NOT NULL)))) OR EXISTS((SELECT 1
FROM "public"."User" AS "t10"
JOIN "public"."User.friends" AS "t12" ON "t12"."source" = "t10"."id"
JOIN "public"."User" AS "t11" ON "t11"."id" = "t12"."target"
WHERE (("t10"."id" = "t0"."id") AND EXISTS((SELECT 1
FROM "public"."User" AS "t13"
JOIN "public"."User.friends" AS "t15" ON "t15"."source" = "t13"."id"
JOIN "public"."User" AS "t14" ON "t14"."id" = "t15"."target"
WHERE (("t13"."id" = "t11"."id") AND ("t14"."name" IS NOT NULL))))))))))
ORDER BY "t0"."name" ASC
