SELECT (
    'default::User'::text,
    "t3"."id"::uuid,
    "t3"."name"::text
) AS result
FROM "public"."User" AS "t0"
JOIN "public"."User.friends" AS "t2" ON "t2"."source" = "t0"."id"
JOIN "public"."User" AS "t1" ON "t1"."id" = "t2"."target"
JOIN "public"."User" AS "t3" ON "t1"."best_friend_id" = "t3"."id"
WHERE ("t1"."age" > 10)
