SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    COALESCE(((SELECT "t1"."age"
FROM "public"."User" AS "t1"
WHERE ("t1"."id" = "t0"."best_friend_id")) > 20), TRUE),
    COALESCE(((SELECT "t2"."age"
FROM "public"."User" AS "t2"
WHERE ("t2"."id" = "t0"."best_friend_id")) > 20), FALSE)
) AS result
FROM "public"."User" AS "t0"
ORDER BY "t0"."name" ASC
