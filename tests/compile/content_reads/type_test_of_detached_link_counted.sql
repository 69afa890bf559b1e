SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    (SELECT count(((SELECT 'default::User'
FROM "public"."User" AS "t2"
WHERE ("t2"."id" = "t1"."best_friend_id")) = 'default::User'))
FROM "public"."User" AS "t1"
WHERE (((SELECT 'default::User'
FROM "public"."User" AS "t2"
WHERE ("t2"."id" = "t1"."best_friend_id")) = 'default::User') IS NOT NULL))
) AS result
FROM "public"."User" AS "t0"
WHERE ("t0"."name" = 'cy')
