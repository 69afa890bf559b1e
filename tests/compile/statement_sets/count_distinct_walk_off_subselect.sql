SELECT ROW(v) AS result, v FROM (SELECT (SELECT coalesce(count("_s"."v"), NULL) FROM unnest(ARRAY(SELECT DISTINCT v FROM unnest(ARRAY(SELECT "t1"."id" FROM "public"."Post" AS "t0"
JOIN "public"."User" AS "t1" ON "t0"."author_id" = "t1"."id"
WHERE ("t0"."views" >= 0))) AS _d(v))) AS "_s"("v")) AS v OFFSET 0) AS _scalar
