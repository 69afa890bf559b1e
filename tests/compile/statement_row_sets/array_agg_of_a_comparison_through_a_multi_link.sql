SELECT ROW(v) AS result, v FROM (SELECT (SELECT coalesce(array_agg("_s"."v"), '{}') FROM unnest(ARRAY(SELECT ("t1"."level" > 2) FROM "public"."User" AS "t0"
JOIN "public"."User.friends" AS "t2" ON "t2"."source" = "t0"."id"
JOIN "public"."User" AS "t1" ON "t1"."id" = "t2"."target"
WHERE (("t1"."level" IS NOT NULL) AND (("t1"."level" > 2) IS NOT NULL)))) AS "_s"("v")) AS v OFFSET 0) AS _scalar
