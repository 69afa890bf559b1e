SELECT (
    NULL::text,
    CASE WHEN ((SELECT "t1"."name"
FROM "public"."User" AS "t1"
WHERE ("t1"."id" = "t0"."best_friend_id")) IS NOT NULL) THEN ROW("t0"."name", (SELECT "t1"."name"
FROM "public"."User" AS "t1"
WHERE ("t1"."id" = "t0"."best_friend_id"))) ELSE NULL END,
    count("t0"."id")
) AS "result"
FROM "public"."User" AS "t0"
GROUP BY CASE WHEN ((SELECT "t1"."name"
FROM "public"."User" AS "t1"
WHERE ("t1"."id" = "t0"."best_friend_id")) IS NOT NULL) THEN ROW("t0"."name", (SELECT "t1"."name"
FROM "public"."User" AS "t1"
WHERE ("t1"."id" = "t0"."best_friend_id"))) ELSE NULL END
ORDER BY count("t0"."id") ASC NULLS LAST
