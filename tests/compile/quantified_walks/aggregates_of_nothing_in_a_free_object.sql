SELECT ROW("_f0", "_f1", "_f2") AS result, "_f0" AS "t", "_f1" AS "a", "_f2" AS "s" FROM (SELECT CASE WHEN ((SELECT max("t0"."age")
FROM "public"."User" AS "t0"
WHERE (("t0"."name" = 'zz') AND ("t0"."age" IS NOT NULL))) IS NOT NULL) THEN ROW((SELECT max("t0"."age")
FROM "public"."User" AS "t0"
WHERE (("t0"."name" = 'zz') AND ("t0"."age" IS NOT NULL))), 1) ELSE NULL END AS "_f0", CASE WHEN ((SELECT min("t1"."age")
FROM "public"."User" AS "t1"
WHERE (("t1"."name" = 'cy') AND ("t1"."age" IS NOT NULL))) IS NOT NULL) THEN ARRAY[(SELECT min("t1"."age")
FROM "public"."User" AS "t1"
WHERE (("t1"."name" = 'cy') AND ("t1"."age" IS NOT NULL)))] ELSE NULL END AS "_f1", CASE WHEN ((SELECT coalesce(sum("_s"."v")::int8, 0) FROM unnest(array_remove(ARRAY[(NULL)::int8], NULL)) AS "_s"("v")) IS NOT NULL) THEN ARRAY[(SELECT coalesce(sum("_s"."v")::int8, 0) FROM unnest(array_remove(ARRAY[(NULL)::int8], NULL)) AS "_s"("v"))] ELSE NULL END AS "_f2" OFFSET 0) AS _obj
