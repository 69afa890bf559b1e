SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text
) AS result
FROM "public"."User" AS "t0"
WHERE ((SELECT "t1"."id"
FROM "public"."User" AS "t1"
WHERE ("t1"."name" = 'bob')
LIMIT 1) = ANY((ARRAY(SELECT "t3"."id" FROM "public"."User" AS "t2"
JOIN "public"."User.friends" AS "t4" ON "t4"."source" = "t2"."id"
JOIN "public"."User" AS "t3" ON "t3"."id" = "t4"."target"
WHERE ("t2"."id" = "t0"."id")) || ARRAY(SELECT "t6"."id" FROM "public"."User" AS "t5"
JOIN "public"."User" AS "t6" ON "t5"."best_friend_id" = "t6"."id"
WHERE ("t5"."id" = "t0"."id")))))
ORDER BY "t0"."name" ASC
