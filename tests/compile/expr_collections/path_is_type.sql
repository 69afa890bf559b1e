SELECT (
    'default::Post'::text,
    "t0"."id"::uuid,
    "t0"."title"::text,
    ((SELECT 'default::User'
FROM "public"."User" AS "t1"
WHERE ("t1"."id" = "t0"."author_id")) = 'default::User')
) AS result
FROM "public"."Post" AS "t0"
