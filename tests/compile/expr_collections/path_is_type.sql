SELECT (
    'default::Post'::text,
    "t0"."id"::uuid,
    "t0"."title"::text,
    ((SELECT 'default::User'
FROM "public"."Post" AS "t1"
JOIN "public"."User" AS "t2" ON "t1"."author_id" = "t2"."id"
WHERE ("t1"."id" = "t0"."id")) = 'default::User')
) AS result
FROM "public"."Post" AS "t0"
