SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    (SELECT count("_s"."v") FROM unnest(ARRAY(SELECT ("t2"."age" > 30) FROM "public"."User" AS "t1"
JOIN "public"."User.friends" AS "t3" ON "t3"."source" = "t1"."id"
JOIN "public"."User" AS "t2" ON "t2"."id" = "t3"."target"
WHERE (("t1"."id" = "t0"."id") AND (("t2"."age" > 30) IS NOT NULL)))) AS "_s"("v")),
    (SELECT count("_s"."v") FROM unnest(ARRAY(SELECT unnest(ARRAY(SELECT ("t5"."age" > "t8"."views") FROM "public"."Post" AS "t8"
WHERE (("t8"."author_id" = "t0"."id") AND (("t5"."age" > "t8"."views") IS NOT NULL)))) FROM "public"."User" AS "t4"
JOIN "public"."User.friends" AS "t6" ON "t6"."source" = "t4"."id"
JOIN "public"."User" AS "t5" ON "t5"."id" = "t6"."target"
WHERE ("t4"."id" = "t0"."id"))) AS "_s"("v")),
    (SELECT count("_s"."v") FROM unnest(ARRAY(SELECT (("t10"."age" > 20) AND ("t10"."age" < 40)) FROM "public"."User" AS "t9"
JOIN "public"."User.friends" AS "t11" ON "t11"."source" = "t9"."id"
JOIN "public"."User" AS "t10" ON "t10"."id" = "t11"."target"
WHERE (("t9"."id" = "t0"."id") AND ((("t10"."age" > 20) AND ("t10"."age" < 40)) IS NOT NULL)))) AS "_s"("v"))
) AS result
FROM "public"."User" AS "t0"
ORDER BY "t0"."name" ASC
