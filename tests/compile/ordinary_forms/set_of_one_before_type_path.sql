SELECT ROW(v) AS result, v FROM (SELECT unnest(CASE WHEN (cardinality(array_remove(ARRAY[2], NULL)) > 0) THEN array_remove(ARRAY[2], NULL) ELSE ARRAY(SELECT "t0"."age" FROM "public"."User" AS "t0"
WHERE ("t0"."age" IS NOT NULL)) END) AS v OFFSET 0) AS _scalar
