SELECT ROW(v) AS result, v FROM (SELECT (SELECT coalesce(count("_s"."v"), NULL) FROM unnest(CASE WHEN (cardinality(ARRAY(SELECT "t0"."age" FROM "public"."User" AS "t0"
WHERE ("t0"."age" IS NOT NULL))) > 0) THEN ARRAY(SELECT "t0"."age" FROM "public"."User" AS "t0"
WHERE ("t0"."age" IS NOT NULL)) ELSE array_remove(ARRAY[0], NULL) END) AS "_s"("v")) AS v OFFSET 0) AS _scalar
