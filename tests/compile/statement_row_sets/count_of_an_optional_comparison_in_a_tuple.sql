SELECT ((SELECT count("_s"."v") FROM unnest(ARRAY(SELECT ("t0"."email" IS NOT DISTINCT FROM 'ann@x') FROM "public"."User" AS "t0"
WHERE (("t0"."email" IS NOT NULL) AND (("t0"."email" IS NOT DISTINCT FROM 'ann@x') IS NOT NULL)))) AS "_s"("v")), 'x') AS result WHERE ((SELECT count("_s"."v") FROM unnest(ARRAY(SELECT ("t0"."email" IS NOT DISTINCT FROM 'ann@x') FROM "public"."User" AS "t0"
WHERE (("t0"."email" IS NOT NULL) AND (("t0"."email" IS NOT DISTINCT FROM 'ann@x') IS NOT NULL)))) AS "_s"("v")) IS NOT NULL)
