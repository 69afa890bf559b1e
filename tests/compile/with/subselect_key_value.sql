SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text
) AS result
FROM "public"."User" AS "t0"
WHERE ("t0"."best_friend_id" = ANY((SELECT "t1"."id"
FROM "public"."User" AS "t1"
WHERE ("t1"."name" = 'bob'))))
