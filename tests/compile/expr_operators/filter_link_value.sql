SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text
) AS result
FROM "public"."User" AS "t0"
WHERE EXISTS((SELECT 1
FROM "public"."User" AS "t1"
WHERE (("t1"."id" = "t0"."best_friend_id") AND ("t1"."name" = 'bob'))))
