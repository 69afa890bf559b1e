SELECT ROW(v) AS result, v FROM (SELECT (SELECT coalesce(bool_or("_s"."v"), false) FROM unnest(ARRAY(SELECT unnest(ARRAY(SELECT ("t0"."age" IS NOT DISTINCT FROM "t1"."views") FROM "public"."Post" AS "t1"
WHERE (("t1"."views" IS NOT NULL) AND ("t0"."age" IS NOT NULL)))) FROM "public"."User" AS "t0"
WHERE ("t0"."age" IS NOT NULL))) AS "_s"("v")) AS v OFFSET 0) AS _scalar
