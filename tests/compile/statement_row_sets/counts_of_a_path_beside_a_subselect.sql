SELECT ((SELECT count("_s"."v") FROM unnest(ARRAY(SELECT unnest(ARRAY(SELECT ("t0"."age" + "t1"."views") FROM "public"."Post" AS "t1"
WHERE ("t0"."age" IS NOT NULL))) FROM "public"."User" AS "t0"
WHERE ("t0"."age" IS NOT NULL))) AS "_s"("v")), (SELECT count("_s"."v") FROM unnest(ARRAY(SELECT CASE WHEN ("t2"."age" IS NOT NULL) THEN ("t2"."age" = ANY(ARRAY(SELECT "t3"."views" FROM "public"."Post" AS "t3"))) ELSE NULL END FROM "public"."User" AS "t2"
WHERE (("t2"."age" IS NOT NULL) AND (CASE WHEN ("t2"."age" IS NOT NULL) THEN ("t2"."age" = ANY(ARRAY(SELECT "t3"."views" FROM "public"."Post" AS "t3"))) ELSE NULL END IS NOT NULL)))) AS "_s"("v"))) AS result WHERE (((SELECT count("_s"."v") FROM unnest(ARRAY(SELECT unnest(ARRAY(SELECT ("t0"."age" + "t1"."views") FROM "public"."Post" AS "t1"
WHERE ("t0"."age" IS NOT NULL))) FROM "public"."User" AS "t0"
WHERE ("t0"."age" IS NOT NULL))) AS "_s"("v")) IS NOT NULL) AND ((SELECT count("_s"."v") FROM unnest(ARRAY(SELECT CASE WHEN ("t2"."age" IS NOT NULL) THEN ("t2"."age" = ANY(ARRAY(SELECT "t3"."views" FROM "public"."Post" AS "t3"))) ELSE NULL END FROM "public"."User" AS "t2"
WHERE (("t2"."age" IS NOT NULL) AND (CASE WHEN ("t2"."age" IS NOT NULL) THEN ("t2"."age" = ANY(ARRAY(SELECT "t3"."views" FROM "public"."Post" AS "t3"))) ELSE NULL END IS NOT NULL)))) AS "_s"("v")) IS NOT NULL))
