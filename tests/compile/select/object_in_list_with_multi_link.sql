SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    CASE WHEN ("t0"."best_friend_id" IS NOT NULL) THEN ("t0"."best_friend_id" = ANY((ARRAY(SELECT "t2"."id" FROM "public"."User" AS "t1"
JOIN "public"."User.friends" AS "t3" ON "t3"."source" = "t1"."id"
JOIN "public"."User" AS "t2" ON "t2"."id" = "t3"."target"
WHERE ("t1"."id" = "t0"."id")) || array_remove(ARRAY["t0"."best_friend_id"], NULL)))) ELSE NULL END
) AS result
FROM "public"."User" AS "t0"
ORDER BY "t0"."name" ASC
