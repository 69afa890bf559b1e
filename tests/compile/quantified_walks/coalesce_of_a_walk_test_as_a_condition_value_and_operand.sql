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
JOIN "public"."User.friends" AS "t18" ON "t18"."source" = "t16"."id"
JOIN "public"."User" AS "t17" ON "t17"."id" = "t18"."target"
WHERE (("t16"."id" = "t0"."best_friend_id") AND ("t17"."age" IS NOT NULL)))) THEN (NOT EXISTS((SELECT 1
FROM "public"."User" AS "t19"
JOIN "public"."User.friends" AS "t21" ON "t21"."source" = "t19"."id"
JOIN "public"."User" AS "t20" ON "t20"."id" = "t21"."target"
WHERE (("t19"."id" = "t0"."best_friend_id") AND (NOT ("t20"."age" < 40)))))) ELSE (0 < 40) END,
    CASE WHEN EXISTS((SELECT 1
FROM "public"."Post" AS "t23"
WHERE (("t23"."author_id" = "t0"."id") AND EXISTS((SELECT 1
FROM "public"."Post" AS "t24"
JOIN "public"."Tagging" AS "t26" ON "t26"."post_id" = "t24"."id"
JOIN "public"."Tag" AS "t25" ON "t25"."id" = "t26"."tag_id"
WHERE (("t24"."id" = "t23"."id") AND (("t25"."name" = 'red') IS NOT NULL))))))) THEN (NOT EXISTS((SELECT 1
FROM "public"."Post" AS "t28"
WHERE (("t28"."author_id" = "t0"."id") AND EXISTS((SELECT 1
FROM "public"."Post" AS "t29"
JOIN "public"."Tagging" AS "t31" ON "t31"."post_id" = "t29"."id"
JOIN "public"."Tag" AS "t30" ON "t30"."id" = "t31"."tag_id"
WHERE (("t29"."id" = "t28"."id") AND (NOT ("t30"."name" = 'red'))))))))) ELSE FALSE END
) AS result
FROM "public"."User" AS "t0"
WHERE (SELECT coalesce(bool_or("_unnested"."v"), false) FROM unnest(CASE WHEN (cardinality(ARRAY(SELECT ("t33"."age" > 30) FROM "public"."User" AS "t32"
JOIN "public"."User.friends" AS "t34" ON "t34"."source" = "t32"."id"
JOIN "public"."User" AS "t33" ON "t33"."id" = "t34"."target"
WHERE (("t32"."id" = "t0"."id") AND (("t33"."age" > 30) IS NOT NULL)))) > 0) THEN ARRAY(SELECT ("t33"."age" > 30) FROM "public"."User" AS "t32"
JOIN "public"."User.friends" AS "t34" ON "t34"."source" = "t32"."id"
JOIN "public"."User" AS "t33" ON "t33"."id" = "t34"."target"
WHERE (("t32"."id" = "t0"."id") AND (("t33"."age" > 30) IS NOT NULL))) ELSE array_remove(ARRAY[TRUE], NULL) END) AS "_unnested"("v"))
ORDER BY "t0"."name" ASC
