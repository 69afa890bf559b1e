SELECT ROW(v) AS result, v FROM (SELECT (SELECT count(DISTINCT "t0"."best_friend_id")
FROM "public"."User" AS "t0") AS v OFFSET 0) AS _scalar
