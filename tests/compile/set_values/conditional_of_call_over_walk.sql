SELECT ROW(v) AS result, v FROM (SELECT unnest(CASE WHEN FALSE THEN array_remove(ARRAY['cy'], NULL) ELSE ARRAY(SELECT upper("t1"."title") FROM "public"."Tag" AS "t0"
JOIN "public"."Tagging" AS "t2" ON "t2"."tag_id" = "t0"."id"
JOIN "public"."Post" AS "t1" ON "t1"."id" = "t2"."post_id") END) AS v OFFSET 0) AS _scalar
