SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text
) AS result
FROM "public"."User" AS "t0"
WHERE (NOT EXISTS((SELECT 1
FROM "public"."Post" AS "t2"
WHERE (("t2"."author_id" = "t0"."best_friend_id") AND ("t2"."title" = ANY(ARRAY['Hello']))))))
ORDER BY "t0"."name" ASC
