SELECT ROW(coalesce(array_agg(((SELECT "t1"."age"
FROM "public"."User" AS "t1"
WHERE ("t1"."id" = "t0"."best_friend_id")) + 1)) FILTER (WHERE ((SELECT "t1"."age"
FROM "public"."User" AS "t1"
WHERE ("t1"."id" = "t0"."best_friend_id")) + 1) IS DISTINCT FROM NULL), ('{}'))) AS result
FROM "public"."User" AS "t0"
