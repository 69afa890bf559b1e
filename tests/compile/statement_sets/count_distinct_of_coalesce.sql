SELECT ROW(v) AS result, v FROM (SELECT (SELECT coalesce(count("_s"."v"), NULL) FROM unnest(ARRAY(SELECT DISTINCT v FROM unnest(CASE WHEN (cardinality(ARRAY(SELECT "t0"."level" FROM "public"."User" AS "t0"
WHERE ("t0"."level" IS NOT NULL))) > 0) THEN ARRAY(SELECT "t0"."level" FROM "public"."User" AS "t0"
WHERE ("t0"."level" IS NOT NULL)) ELSE array_remove(ARRAY[1], NULL) END) AS _d(v))) AS "_s"("v")) AS v OFFSET 0) AS _scalar
