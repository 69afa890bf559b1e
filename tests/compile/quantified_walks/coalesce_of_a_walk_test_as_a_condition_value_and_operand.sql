SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    CASE WHEN (cardinality(ARRAY(SELECT ("t2"."age" > 30) FROM "public"."User" AS "t1"
JOIN "public"."User.friends" AS "t3" ON "t3"."source" = "t1"."id"
JOIN "public"."User" AS "t2" ON "t2"."id" = "t3"."target"
WHERE (("t1"."id" = "t0"."id") AND (("t2"."age" > 30) IS NOT NULL)))) > 0) THEN ARRAY(SELECT ("t2"."age" > 30) FROM "public"."User" AS "t1"
JOIN "public"."User.friends" AS "t3" ON "t3"."source" = "t1"."id"
JOIN "public"."User" AS "t2" ON "t2"."id" = "t3"."target"
WHERE (("t1"."id" = "t0"."id") AND (("t2"."age" > 30) IS NOT NULL))) ELSE array_remove(ARRAY[TRUE], NULL) END,
    CASE WHEN EXISTS((SELECT 1
FROM "public"."User" AS "t4"
JOIN "public"."User.friends" AS "t6" ON "t6"."source" = "t4"."id"
JOIN "public"."User" AS "t5" ON "t5"."id" = "t6"."target"
WHERE (("t4"."id" = "t0"."id") AND (("t5"."age" > 30) IS NOT NULL)))) THEN (SELECT count("_s"."v") FROM unnest(ARRAY(SELECT ("t8"."age" > 30) FROM "public"."User" AS "t7"
JOIN "public"."User.friends" AS "t9" ON "t9"."source" = "t7"."id"
JOIN "public"."User" AS "t8" ON "t8"."id" = "t9"."target"
WHERE (("t7"."id" = "t0"."id") AND (("t8"."age" > 30) IS NOT NULL)))) AS "_s"("v")) ELSE (SELECT count(v) FROM (SELECT TRUE) AS _set(v)) END,
    CASE WHEN EXISTS((SELECT 1
FROM "public"."User" AS "t10"
JOIN "public"."User.friends" AS "t12" ON "t12"."source" = "t10"."id"
JOIN "public"."User" AS "t11" ON "t11"."id" = "t12"."target"
WHERE (("t10"."id" = "t0"."id") AND ("t11"."age" IS NOT NULL)))) THEN EXISTS((SELECT 1
FROM "public"."User" AS "t13"
JOIN "public"."User.friends" AS "t15" ON "t15"."source" = "t13"."id"
JOIN "public"."User" AS "t14" ON "t14"."id" = "t15"."target"
WHERE (("t13"."id" = "t0"."id") AND ("t14"."age" > 30)))) ELSE (100 > 30) END,
    CASE WHEN EXISTS((SELECT 1
FROM "public"."User" AS "t16"
JOIN "public"."User" AS "t17" ON "t16"."best_friend_id" = "t17"."id"
JOIN "public"."User.friends" AS "t19" ON "t19"."source" = "t17"."id"
JOIN "public"."User" AS "t18" ON "t18"."id" = "t19"."target"
WHERE (("t16"."id" = "t0"."id") AND ("t18"."age" IS NOT NULL)))) THEN (NOT EXISTS((SELECT 1
FROM "public"."User" AS "t20"
JOIN "public"."User" AS "t21" ON "t20"."best_friend_id" = "t21"."id"
JOIN "public"."User.friends" AS "t23" ON "t23"."source" = "t21"."id"
JOIN "public"."User" AS "t22" ON "t22"."id" = "t23"."target"
WHERE (("t20"."id" = "t0"."id") AND (NOT ("t22"."age" < 40)))))) ELSE (0 < 40) END,
    CASE WHEN EXISTS((SELECT 1
FROM "public"."Post" AS "t25"
WHERE (("t25"."author_id" = "t0"."id") AND EXISTS((SELECT 1
FROM "public"."Post" AS "t26"
JOIN "public"."Tagging" AS "t28" ON "t28"."post_id" = "t26"."id"
JOIN "public"."Tag" AS "t27" ON "t27"."id" = "t28"."tag_id"
WHERE (("t26"."id" = "t25"."id") AND (("t27"."name" = 'red') IS NOT NULL))))))) THEN (NOT EXISTS((SELECT 1
FROM "public"."Post" AS "t30"
WHERE (("t30"."author_id" = "t0"."id") AND EXISTS((SELECT 1
FROM "public"."Post" AS "t31"
JOIN "public"."Tagging" AS "t33" ON "t33"."post_id" = "t31"."id"
JOIN "public"."Tag" AS "t32" ON "t32"."id" = "t33"."tag_id"
WHERE (("t31"."id" = "t30"."id") AND (NOT ("t32"."name" = 'red'))))))))) ELSE FALSE END
) AS result
FROM "public"."User" AS "t0"
WHERE (SELECT coalesce(bool_or("_unnested"."v"), false) FROM unnest(CASE WHEN (cardinality(ARRAY(SELECT ("t35"."age" > 30) FROM "public"."User" AS "t34"
JOIN "public"."User.friends" AS "t36" ON "t36"."source" = "t34"."id"
JOIN "public"."User" AS "t35" ON "t35"."id" = "t36"."target"
WHERE (("t34"."id" = "t0"."id") AND (("t35"."age" > 30) IS NOT NULL)))) > 0) THEN ARRAY(SELECT ("t35"."age" > 30) FROM "public"."User" AS "t34"
JOIN "public"."User.friends" AS "t36" ON "t36"."source" = "t34"."id"
JOIN "public"."User" AS "t35" ON "t35"."id" = "t36"."target"
WHERE (("t34"."id" = "t0"."id") AND (("t35"."age" > 30) IS NOT NULL))) ELSE array_remove(ARRAY[TRUE], NULL) END) AS "_unnested"("v"))
ORDER BY "t0"."name" ASC
