SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    "t0"."best_friend_id"
) AS result
FROM "public"."User" AS "t0"
