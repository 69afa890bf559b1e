SELECT ROW(v) AS result, v FROM (SELECT unnest(CASE WHEN (cardinality(ARRAY(SELECT upper("t1"."title") FROM "public"."Comment" AS "t0"
JOIN "public"."Comment" AS "t1" ON "t0"."parent_id" = "t1"."id")) > 0) THEN ARRAY(SELECT upper("t1"."title") FROM "public"."Comment" AS "t0"
JOIN "public"."Comment" AS "t1" ON "t0"."parent_id" = "t1"."id") ELSE array_remove(ARRAY['none'], NULL) END) AS v OFFSET 0) AS _scalar
