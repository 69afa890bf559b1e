SELECT ROW(v) AS result, v FROM (SELECT (SELECT coalesce(bool_and("_s"."v"), true) FROM unnest(ARRAY(SELECT unnest(ARRAY(SELECT (("t2"."age" + 0) > 20) FROM "public"."User" AS "t1"
JOIN "public"."User.friends" AS "t3" ON "t3"."source" = "t1"."id"
JOIN "public"."User" AS "t2" ON "t2"."id" = "t3"."target"
WHERE (("t1"."id" = "t0"."id") AND ("t2"."age" IS NOT NULL)))) FROM "public"."User" AS "t0")) AS "_s"("v")) AS v OFFSET 0) AS _scalar
