SELECT ROW(v) AS result, v FROM (SELECT (NOT (SELECT coalesce(bool_and("_s"."v"), true) FROM unnest(ARRAY(SELECT ("t3"."age" > 5) FROM "public"."User" AS "t0"
JOIN "public"."User.friends" AS "t2" ON "t2"."source" = "t0"."id"
JOIN "public"."User" AS "t1" ON "t1"."id" = "t2"."target"
JOIN "public"."User.friends" AS "t4" ON "t4"."source" = "t1"."id"
JOIN "public"."User" AS "t3" ON "t3"."id" = "t4"."target"
WHERE (("t3"."age" IS NOT NULL) AND (("t3"."age" > 5) IS NOT NULL)))) AS "_s"("v"))) AS v OFFSET 0) AS _scalar
