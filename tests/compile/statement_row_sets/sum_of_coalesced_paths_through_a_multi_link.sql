SELECT ROW(v) AS result, v FROM (SELECT ((SELECT coalesce(sum("_s"."v"), 0) FROM unnest(CASE WHEN (cardinality(ARRAY(SELECT "t1"."age" FROM "public"."User" AS "t0"
JOIN "public"."User.friends" AS "t2" ON "t2"."source" = "t0"."id"
JOIN "public"."User" AS "t1" ON "t1"."id" = "t2"."target"
WHERE ("t1"."age" IS NOT NULL))) > 0) THEN ARRAY(SELECT "t1"."age" FROM "public"."User" AS "t0"
JOIN "public"."User.friends" AS "t2" ON "t2"."source" = "t0"."id"
JOIN "public"."User" AS "t1" ON "t1"."id" = "t2"."target"
WHERE ("t1"."age" IS NOT NULL)) ELSE array_remove(ARRAY[100], NULL) END) AS "_s"("v")))::int8 AS v OFFSET 0) AS _scalar
