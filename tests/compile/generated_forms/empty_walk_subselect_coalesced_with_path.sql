SELECT ROW(unnest(CASE WHEN (cardinality(ARRAY(SELECT "t2"."email" FROM "public"."User" AS "t1"
JOIN "public"."User" AS "t2" ON "t1"."best_friend_id" = "t2"."id"
WHERE (("t2"."id" = ($1)::uuid) AND ("t2"."email" IS NOT NULL)))) > 0) THEN ARRAY(SELECT "t2"."email" FROM "public"."User" AS "t1"
JOIN "public"."User" AS "t2" ON "t1"."best_friend_id" = "t2"."id"
WHERE (("t2"."id" = ($1)::uuid) AND ("t2"."email" IS NOT NULL))) ELSE array_remove(ARRAY["t0"."name"], NULL) END)) AS result
FROM "public"."Tag" AS "t0"
