SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text
) AS result
FROM "public"."User" AS "t0"
WHERE (NOT EXISTS((SELECT 1
FROM "public"."Post" AS "t1"
WHERE (("t1"."author_id" = "t0"."id") AND ("t1"."title" = ANY((ARRAY[]::text[])::text[]))))))
ORDER BY "t0"."name" ASC
