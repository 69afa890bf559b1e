SELECT ROW(v) AS result, v FROM (SELECT (SELECT coalesce(bool_and("_s"."v"), true) FROM unnest(ARRAY(SELECT unnest(ARRAY(SELECT ("t0"."age" = "t1"."views") FROM "public"."Post" AS "t1"
WHERE (("t1"."views" IS NOT NULL) AND ("t0"."age" IS NOT NULL)))) FROM "public"."User" AS "t0"
WHERE ("t0"."age" IS NOT NULL))) AS "_s"("v")) AS v OFFSET 0) AS _scalar
