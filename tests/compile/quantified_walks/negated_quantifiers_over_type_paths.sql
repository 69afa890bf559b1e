SELECT ((NOT coalesce((SELECT coalesce(bool_or(("t0"."name" = 'zz')), (false))
FROM "public"."Tag" AS "t0"), (false))), (NOT (SELECT coalesce(bool_and("_s"."v"), true) FROM unnest(ARRAY(SELECT ("t4"."age" > 5) FROM "public"."User" AS "t1"
JOIN "public"."User.friends" AS "t3" ON "t3"."source" = "t1"."id"
JOIN "public"."User" AS "t2" ON "t2"."id" = "t3"."target"
JOIN "public"."User.friends" AS "t5" ON "t5"."source" = "t2"."id"
JOIN "public"."User" AS "t4" ON "t4"."id" = "t5"."target"
WHERE (("t4"."age" IS NOT NULL) AND (("t4"."age" > 5) IS NOT NULL)))) AS "_s"("v"))), coalesce((SELECT coalesce(bool_and(COALESCE(("t6"."age" > 20), TRUE)), (true))
FROM "public"."User" AS "t6"), (true)), coalesce((SELECT coalesce(bool_or(("t7"."views" > 500)), (false))
FROM "public"."Post" AS "t7"), (false))) AS result WHERE ((SELECT coalesce(bool_and("_s"."v"), true) FROM unnest(ARRAY(SELECT ("t4"."age" > 5) FROM "public"."User" AS "t1"
JOIN "public"."User.friends" AS "t3" ON "t3"."source" = "t1"."id"
JOIN "public"."User" AS "t2" ON "t2"."id" = "t3"."target"
JOIN "public"."User.friends" AS "t5" ON "t5"."source" = "t2"."id"
JOIN "public"."User" AS "t4" ON "t4"."id" = "t5"."target"
WHERE (("t4"."age" IS NOT NULL) AND (("t4"."age" > 5) IS NOT NULL)))) AS "_s"("v")) IS NOT NULL)
