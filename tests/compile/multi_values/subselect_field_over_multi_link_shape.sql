SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    ARRAY(SELECT (
    'default::User'::text,
    "t2"."id"::uuid,
    "t2"."name"::text
) FROM "public"."User" AS "t1"
JOIN "public"."User.friends" AS "t3" ON "t3"."source" = "t1"."id"
JOIN "public"."User" AS "t2" ON "t2"."id" = "t3"."target"
WHERE ("t1"."id" = "t0"."best_friend_id"))
) AS result
FROM "public"."User" AS "t0"
WHERE ("t0"."name" = 'ann')
