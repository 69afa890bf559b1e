UPDATE "public"."User" AS "t0"
SET "best_friend_id" = (SELECT "t1"."id"
FROM "public"."User" AS "t1"
WHERE ("t1"."name" = 'ann'))
WHERE ("t0"."name" = 'cy')
RETURNING (
    'default::User'::text,
    "t0"."id"::uuid
) AS result
