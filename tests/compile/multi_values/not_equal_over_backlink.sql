SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text
) AS result
FROM "public"."User" AS "t0"
WHERE (NOT EXISTS((SELECT 1
FROM "public"."User" AS "t1"
WHERE (("t1"."best_friend_id" = "t0"."id") AND ("t1"."name" = 'ann')))))
ORDER BY "t0"."name" ASC
