SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    ((SELECT "t1"."name"
FROM "public"."User" AS "t1"
WHERE ("t1"."id" = "t0"."best_friend_id")) <> ($1)::text)
) AS result
FROM "public"."User" AS "t0"
ORDER BY "t0"."name" ASC
