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
    (SELECT coalesce(count("_s"."v"), NULL) FROM unnest(CASE WHEN (cardinality(ARRAY(SELECT ("t5"."age" > 30) FROM "public"."User" AS "t4"
JOIN "public"."User.friends" AS "t6" ON "t6"."source" = "t4"."id"
JOIN "public"."User" AS "t5" ON "t5"."id" = "t6"."target"
WHERE (("t4"."id" = "t0"."id") AND (("t5"."age" > 30) IS NOT NULL)))) > 0) THEN ARRAY(SELECT ("t5"."age" > 30) FROM "public"."User" AS "t4"
JOIN "public"."User.friends" AS "t6" ON "t6"."source" = "t4"."id"
JOIN "public"."User" AS "t5" ON "t5"."id" = "t6"."target"
WHERE (("t4"."id" = "t0"."id") AND (("t5"."age" > 30) IS NOT NULL))) ELSE array_remove(ARRAY[TRUE], NULL) END) AS "_s"("v")),
    CASE WHEN EXISTS((SELECT 1
FROM "public"."User" AS "t7"
JOIN "public"."User.friends" AS "t9" ON "t9"."source" = "t7"."id"
JOIN "public"."User" AS "t8" ON "t8"."id" = "t9"."target"
WHERE (("t7"."id" = "t0"."id") AND ("t8"."age" IS NOT NULL)))) THEN EXISTS((SELECT 1
FROM "public"."User" AS "t10"
JOIN "public"."User.friends" AS "t12" ON "t12"."source" = "t10"."id"
JOIN "public"."User" AS "t11" ON "t11"."id" = "t12"."target"
WHERE (("t10"."id" = "t0"."id") AND ("t11"."age" > 30)))) ELSE (100 > 30) END,
    CASE WHEN EXISTS((SELECT 1
FROM "public"."User" AS "t13"
JOIN "public"."User" AS "t14" ON "t13"."best_friend_id" = "t14"."id"
JOIN "public"."User.friends" AS "t16" ON "t16"."source" = "t14"."id"
JOIN "public"."User" AS "t15" ON "t15"."id" = "t16"."target"
WHERE (("t13"."id" = "t0"."id") AND ("t15"."age" IS NOT NULL)))) THEN (NOT EXISTS((SELECT 1
FROM "public"."User" AS "t17"
JOIN "public"."User" AS "t18" ON "t17"."best_friend_id" = "t18"."id"
JOIN "public"."User.friends" AS "t20" ON "t20"."source" = "t18"."id"
JOIN "public"."User" AS "t19" ON "t19"."id" = "t20"."target"
WHERE (("t17"."id" = "t0"."id") AND (NOT ("t19"."age" < 40)))))) ELSE (0 < 40) END,
    CASE WHEN EXISTS((SELECT 1
FROM "public"."Post" AS "t22"
WHERE (("t22"."author_id" = "t0"."id") AND EXISTS((SELECT 1
FROM "public"."Post" AS "t23"
JOIN "public"."Tagging" AS "t25" ON "t25"."post_id" = "t23"."id"
JOIN "public"."Tag" AS "t24" ON "t24"."id" = "t25"."tag_id"
WHERE (("t23"."id" = "t22"."id") AND (("t24"."name" = 'red') IS NOT NULL))))))) THEN (NOT EXISTS((SELECT 1
FROM "public"."Post" AS "t27"
WHERE (("t27"."author_id" = "t0"."id") AND EXISTS((SELECT 1
FROM "public"."Post" AS "t28"
JOIN "public"."Tagging" AS "t30" ON "t30"."post_id" = "t28"."id"
JOIN "public"."Tag" AS "t29" ON "t29"."id" = "t30"."tag_id"
WHERE (("t28"."id" = "t27"."id") AND (NOT ("t29"."name" = 'red'))))))))) ELSE FALSE END
) AS result
FROM "public"."User" AS "t0"
WHERE (SELECT coalesce(bool_or("_unnested"."v"), false) FROM unnest(CASE WHEN (cardinality(ARRAY(SELECT ("t32"."age" > 30) FROM "public"."User" AS "t31"
JOIN "public"."User.friends" AS "t33" ON "t33"."source" = "t31"."id"
JOIN "public"."User" AS "t32" ON "t32"."id" = "t33"."target"
WHERE (("t31"."id" = "t0"."id") AND (("t32"."age" > 30) IS NOT NULL)))) > 0) THEN ARRAY(SELECT ("t32"."age" > 30) FROM "public"."User" AS "t31"
JOIN "public"."User.friends" AS "t33" ON "t33"."source" = "t31"."id"
JOIN "public"."User" AS "t32" ON "t32"."id" = "t33"."target"
WHERE (("t31"."id" = "t0"."id") AND (("t32"."age" > 30) IS NOT NULL))) ELSE array_remove(ARRAY[TRUE], NULL) END) AS "_unnested"("v"))
ORDER BY "t0"."name" ASC
