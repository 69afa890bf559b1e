SELECT ROW(v) AS result, v FROM (SELECT unnest(CASE WHEN (cardinality(ARRAY(SELECT "t1"."email" FROM "public"."User" AS "t0"
JOIN "public"."User" AS "t1" ON "t0"."best_friend_id" = "t1"."id"
WHERE (("t1"."id" = ($1)::uuid) AND ("t1"."email" IS NOT NULL)))) > 0) THEN ARRAY(SELECT "t1"."email" FROM "public"."User" AS "t0"
JOIN "public"."User" AS "t1" ON "t0"."best_friend_id" = "t1"."id"
WHERE (("t1"."id" = ($1)::uuid) AND ("t1"."email" IS NOT NULL))) ELSE ARRAY(SELECT "t2"."name" FROM "public"."Tag" AS "t2") END) AS v OFFSET 0) AS _scalar
