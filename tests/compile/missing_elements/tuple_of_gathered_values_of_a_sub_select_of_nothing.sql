SELECT ((SELECT coalesce(array_agg("_s"."v"), '{}') FROM unnest(ARRAY(SELECT "t0"."age" FROM "public"."User" AS "t0"
WHERE (("t0"."name" = 'cy') AND ("t0"."age" IS NOT NULL)))) AS "_s"("v")), 'x') AS result
