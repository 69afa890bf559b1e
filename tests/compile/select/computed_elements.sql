SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name",
    "t1"."name",
    "t0"."best_friend_id",
    ARRAY(SELECT "t3"."name" FROM "public"."User" AS "t2"
JOIN "public"."User.friends" AS "t4" ON "t4"."source" = "t2"."id"
JOIN "public"."User" AS "t3" ON "t3"."id" = "t4"."target"
WHERE ("t2"."id" = "t0"."id"))
) AS result
FROM "public"."User" AS "t0"
LEFT JOIN "public"."User" AS "t1" ON ("t1"."id" = "t0"."best_friend_id")
ORDER BY "t0"."name" ASC
