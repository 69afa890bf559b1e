SELECT ROW(v) AS result, v FROM (SELECT unnest(CASE WHEN (cardinality(ARRAY(SELECT "t0"."age" FROM "public"."User" AS "t0"
WHERE ("t0"."active" AND ("t0"."age" IS NOT NULL)))) > 0) THEN ARRAY(SELECT "t0"."age" FROM "public"."User" AS "t0"
WHERE ("t0"."active" AND ("t0"."age" IS NOT NULL))) ELSE array_remove(ARRAY[3], NULL) END) AS v OFFSET 0) AS _scalar
