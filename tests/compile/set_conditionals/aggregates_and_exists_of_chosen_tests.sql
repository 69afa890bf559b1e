SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    CASE WHEN "t0"."active" THEN (SELECT count("_s"."v") FROM unnest(ARRAY(SELECT ("t2"."age" > 30) FROM "public"."User" AS "t1"
JOIN "public"."User.friends" AS "t3" ON "t3"."source" = "t1"."id"
JOIN "public"."User" AS "t2" ON "t2"."id" = "t3"."target"
WHERE (("t1"."id" = "t0"."id") AND (("t2"."age" > 30) IS NOT NULL)))) AS "_s"("v")) ELSE (SELECT count(v) FROM (SELECT FALSE) AS _set(v)) END,
    (SELECT count("_s"."v") FROM unnest(array_remove(ARRAY[(TRUE = TRUE)], NULL)) AS "_s"("v")),
    CASE WHEN EXISTS((SELECT 1
FROM "public"."Post" AS "t6"
WHERE (("t6"."author_id" = "t0"."id") AND (("t6"."views" > 5) IS NOT NULL)))) THEN (SELECT count("_s"."v") FROM unnest(ARRAY(SELECT ("t8"."views" > 5) FROM "public"."Post" AS "t8"
WHERE (("t8"."author_id" = "t0"."id") AND (("t8"."views" > 5) IS NOT NULL)))) AS "_s"("v")) ELSE (SELECT count(v) FROM (SELECT FALSE) AS _set(v)) END,
    CASE WHEN "t0"."active" THEN EXISTS((SELECT 1
FROM "public"."User" AS "t9"
JOIN "public"."User.friends" AS "t11" ON "t11"."source" = "t9"."id"
JOIN "public"."User" AS "t10" ON "t10"."id" = "t11"."target"
WHERE (("t9"."id" = "t0"."id") AND (("t10"."age" > 30) IS NOT NULL)))) ELSE (FALSE IS NOT NULL) END,
    EXISTS((SELECT 1
FROM "public"."User" AS "t12"
JOIN "public"."User.friends" AS "t14" ON "t14"."source" = "t12"."id"
JOIN "public"."User" AS "t13" ON "t13"."id" = "t14"."target"
WHERE (("t12"."id" = "t0"."id") AND (("t13"."age" > 30) IS NOT NULL))))
) AS result
FROM "public"."User" AS "t0"
ORDER BY "t0"."name" ASC
