SELECT ((SELECT coalesce(max("_s"."v"), NULL) FROM unnest(ARRAY(SELECT "t0"."age" FROM "public"."User" AS "t0"
WHERE (("t0"."name" = 'zz') AND ("t0"."age" IS NOT NULL)))) AS "_s"("v")), 1) AS result WHERE ((SELECT coalesce(max("_s"."v"), NULL) FROM unnest(ARRAY(SELECT "t0"."age" FROM "public"."User" AS "t0"
WHERE (("t0"."name" = 'zz') AND ("t0"."age" IS NOT NULL)))) AS "_s"("v")) IS NOT NULL)
