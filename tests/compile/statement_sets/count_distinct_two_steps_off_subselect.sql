SELECT ROW(v) AS result, v FROM (SELECT (SELECT coalesce(count("_s"."v"), NULL) FROM unnest(ARRAY(SELECT DISTINCT v FROM unnest(ARRAY(SELECT "t2"."id" FROM "public"."Comment" AS "t0"
JOIN "public"."Post" AS "t1" ON "t0"."post_id" = "t1"."id"
JOIN "public"."User" AS "t2" ON "t1"."author_id" = "t2"."id")) AS _d(v))) AS "_s"("v")) AS v OFFSET 0) AS _scalar
