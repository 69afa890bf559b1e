SELECT ((SELECT coalesce(max("_s"."v"), NULL) FROM unnest(ARRAY(SELECT "t0"."views" FROM "public"."Post" AS "t0"
ORDER BY "t0"."title" ASC
LIMIT 1)) AS "_s"("v")), 1) AS result WHERE ((SELECT coalesce(max("_s"."v"), NULL) FROM unnest(ARRAY(SELECT "t0"."views" FROM "public"."Post" AS "t0"
ORDER BY "t0"."title" ASC
LIMIT 1)) AS "_s"("v")) IS NOT NULL)
