SELECT ROW(v) AS result, v FROM (SELECT CASE WHEN (SELECT coalesce(bool_or(("_unnested"."v" > 40)), false) FROM unnest(CASE WHEN (cardinality(ARRAY(SELECT "t0"."age" FROM "public"."User" AS "t0"
WHERE ("t0"."age" IS NOT NULL))) > 0) THEN ARRAY(SELECT "t0"."age" FROM "public"."User" AS "t0"
WHERE ("t0"."age" IS NOT NULL)) ELSE array_remove(ARRAY[0], NULL) END) AS "_unnested"("v")) THEN 'old' ELSE 'young' END AS v OFFSET 0) AS _scalar
