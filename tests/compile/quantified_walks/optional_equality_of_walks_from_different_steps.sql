SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    CASE WHEN (EXISTS((SELECT "t6"."age"
FROM "public"."User" AS "t5"
JOIN "public"."User.friends" AS "t7" ON "t7"."source" = "t5"."id"
JOIN "public"."User" AS "t6" ON "t6"."id" = "t7"."target"
WHERE (("t5"."id" = "t0"."id") AND ("t6"."age" IS NOT NULL)))) AND EXISTS((SELECT "t2"."age"
FROM "public"."User" AS "t2"
WHERE (("t2"."best_friend_id" = "t0"."id") AND ("t2"."age" IS NOT NULL))))) THEN (NOT EXISTS((SELECT 1
FROM "public"."User.friends" AS "t3"
WHERE (("t3"."source" = "t0"."id") AND EXISTS((SELECT 1
FROM "public"."User" AS "t4"
WHERE (("t4"."id" = "t3"."target") AND ("t4"."age" = ANY(ARRAY(SELECT "t2"."age" FROM "public"."User" AS "t2"
WHERE (("t2"."best_friend_id" = "t0"."id") AND ("t2"."age" IS NOT NULL)))))))))))) ELSE (EXISTS((SELECT "t6"."age"
FROM "public"."User" AS "t5"
JOIN "public"."User.friends" AS "t7" ON "t7"."source" = "t5"."id"
JOIN "public"."User" AS "t6" ON "t6"."id" = "t7"."target"
WHERE (("t5"."id" = "t0"."id") AND ("t6"."age" IS NOT NULL)))) OR EXISTS((SELECT "t2"."age"
FROM "public"."User" AS "t2"
WHERE (("t2"."best_friend_id" = "t0"."id") AND ("t2"."age" IS NOT NULL))))) END,
    EXISTS((SELECT 1
FROM "public"."User" AS "t8"
JOIN "public"."User.friends" AS "t10" ON "t10"."source" = "t8"."id"
JOIN "public"."User" AS "t9" ON "t9"."id" = "t10"."target"
WHERE (("t8"."id" = "t0"."id") AND EXISTS((SELECT 1
FROM "public"."User" AS "t11"
JOIN "public"."User.friends" AS "t13" ON "t13"."source" = "t11"."id"
JOIN "public"."User" AS "t12" ON "t12"."id" = "t13"."target"
WHERE (("t11"."id" = "t9"."id") AND CASE WHEN (("t9"."name" IS NOT NULL) AND ("t12"."name" IS NOT NULL)) THEN ("t9"."name" IS NOT DISTINCT FROM "t12"."name") ELSE NULL END)))))),
    (NOT EXISTS((SELECT 1
FROM "public"."User" AS "t14"
JOIN "public"."User.friends" AS "t16" ON "t16"."source" = "t14"."id"
JOIN "public"."User" AS "t15" ON "t15"."id" = "t16"."target"
WHERE (("t14"."id" = "t0"."id") AND EXISTS((SELECT 1
FROM "public"."User" AS "t17"
JOIN "public"."User.friends" AS "t19" ON "t19"."source" = "t17"."id"
JOIN "public"."User" AS "t18" ON "t18"."id" = "t19"."target"
WHERE (("t17"."id" = "t15"."id") AND (NOT CASE WHEN (("t15"."name" IS NOT NULL) AND ("t18"."name" IS NOT NULL)) THEN ("t15"."name" IS DISTINCT FROM "t18"."name") ELSE NULL END))))))))
) AS result
FROM "public"."User" AS "t0"
WHERE ((EXISTS((SELECT 1
FROM "public"."User" AS "t20"
JOIN "public"."User.friends" AS "t22" ON "t22"."source" = "t20"."id"
JOIN "public"."User" AS "t21" ON "t21"."id" = "t22"."target"
WHERE (("t20"."id" = "t0"."id") AND EXISTS((SELECT 1
FROM "public"."User" AS "t24"
WHERE (("t24"."best_friend_id" = "t0"."id") AND ("t21"."age" = "t24"."age"))))))) OR (NOT (EXISTS((SELECT 1
FROM "public"."User" AS "t25"
JOIN "public"."User.friends" AS "t27" ON "t27"."source" = "t25"."id"
JOIN "public"."User" AS "t26" ON "t26"."id" = "t27"."target"
WHERE (("t25"."id" = "t0"."id") AND ("t26"."age" IS NOT NULL)))) OR EXISTS((SELECT 1
FROM "public"."User" AS "t29"
WHERE (("t29"."best_friend_id" = "t0"."id") AND ("t29"."age" IS NOT NULL))))))) OR (NOT (NOT (EXISTS((SELECT 1
FROM "public"."User" AS "t30"
JOIN "public"."User.friends" AS "t32" ON "t32"."source" = "t30"."id"
JOIN "public"."User" AS "t31" ON "t31"."id" = "t32"."target"
WHERE (("t30"."id" = "t0"."id") AND EXISTS((SELECT 1
FROM "public"."User" AS "t33"
JOIN "public"."User.friends" AS "t35" ON "t35"."source" = "t33"."id"
JOIN "public"."User" AS "t34" ON "t34"."id" = "t35"."target"
WHERE (("t33"."id" = "t31"."id") AND ("t31"."name" = "t34"."name"))))))) OR (NOT (EXISTS((SELECT 1
FROM "public"."User" AS "t36"
JOIN "public"."User.friends" AS "t38" ON "t38"."source" = "t36"."id"
JOIN "public"."User" AS "t37" ON "t37"."id" = "t38"."target"
WHERE (("t36"."id" = "t0"."id") AND ("t37"."name" IS NOT NULL)))) OR EXISTS((SELECT 1
FROM "public"."User" AS "t39"
JOIN "public"."User.friends" AS "t41" ON "t41"."source" = "t39"."id"
JOIN "public"."User" AS "t40" ON "t40"."id" = "t41"."target"
WHERE (("t39"."id" = "t0"."id") AND EXISTS((SELECT 1
FROM "public"."User" AS "t42"
JOIN "public"."User.friends" AS "t44" ON "t44"."source" = "t42"."id"
JOIN "public"."User" AS "t43" ON "t43"."id" = "t44"."target"
WHERE (("t42"."id" = "t40"."id") AND ("t43"."name" IS NOT NULL)))))))))))))
ORDER BY "t0"."name" ASC
