SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    (NOT EXISTS((SELECT 1
FROM "public"."User" AS "t1"
JOIN "public"."User" AS "t2" ON "t1"."best_friend_id" = "t2"."id"
JOIN "public"."User.friends" AS "t4" ON "t4"."source" = "t2"."id"
JOIN "public"."User" AS "t3" ON "t3"."id" = "t4"."target"
WHERE (("t1"."id" = "t0"."id") AND (NOT ("t3"."name" = 'ann'))))))
) AS result
FROM "public"."User" AS "t0"
ORDER BY "t0"."name" ASC
