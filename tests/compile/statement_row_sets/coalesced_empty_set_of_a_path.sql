SELECT ROW(v) AS result, v FROM (SELECT unnest(ARRAY(SELECT ("t3"."v" || '!') FROM unnest(CASE WHEN (cardinality(ARRAY(SELECT "t2"."title" FROM "public"."Comment" AS "t0"
JOIN "public"."Comment" AS "t1" ON "t0"."parent_id" = "t1"."id"
JOIN "public"."Comment" AS "t2" ON "t1"."parent_id" = "t2"."id")) > 0) THEN ARRAY(SELECT "t2"."title" FROM "public"."Comment" AS "t0"
JOIN "public"."Comment" AS "t1" ON "t0"."parent_id" = "t1"."id"
JOIN "public"."Comment" AS "t2" ON "t1"."parent_id" = "t2"."id") ELSE array_remove(ARRAY['none'], NULL) END) AS "t3"("v"))) AS v OFFSET 0) AS _scalar
