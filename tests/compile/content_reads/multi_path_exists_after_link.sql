SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text
) AS result
FROM "public"."User" AS "t0"
WHERE EXISTS((SELECT 1
FROM "public"."User.friends" AS "t1"
WHERE (("t1"."source" = "t0"."best_friend_id") AND EXISTS((SELECT 1
FROM "public"."User" AS "t2"
WHERE ("t2"."id" = "t1"."target"))))))
ORDER BY "t0"."name" ASC
