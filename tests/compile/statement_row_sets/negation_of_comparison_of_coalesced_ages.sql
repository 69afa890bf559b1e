SELECT ROW(v) AS result, v FROM (SELECT unnest(ARRAY(SELECT (NOT "t2"."v") FROM unnest(ARRAY(SELECT ("t1"."v" > 20) FROM unnest(CASE WHEN (cardinality(ARRAY(SELECT "t0"."age" FROM "public"."User" AS "t0"
WHERE ("t0"."age" IS NOT NULL))) > 0) THEN ARRAY(SELECT "t0"."age" FROM "public"."User" AS "t0"
WHERE ("t0"."age" IS NOT NULL)) ELSE array_remove(ARRAY[0], NULL) END) AS "t1"("v"))) AS "t2"("v"))) AS v OFFSET 0) AS _scalar
