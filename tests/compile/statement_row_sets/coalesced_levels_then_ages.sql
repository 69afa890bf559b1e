SELECT ROW(v) AS result, v FROM (SELECT unnest(ARRAY(SELECT (("t2"."v")::int8 * 2) FROM unnest(CASE WHEN (cardinality(ARRAY(SELECT "t0"."level" FROM "public"."User" AS "t0"
WHERE ("t0"."level" IS NOT NULL))) > 0) THEN ARRAY(SELECT "t0"."level" FROM "public"."User" AS "t0"
WHERE ("t0"."level" IS NOT NULL)) ELSE ARRAY(SELECT "t1"."age" FROM "public"."User" AS "t1"
WHERE ("t1"."age" IS NOT NULL)) END) AS "t2"("v"))) AS v OFFSET 0) AS _scalar
