SELECT (
    'default::Post'::text,
    "t0"."id"::uuid,
    "t0"."title"::text
) AS result
FROM "public"."Post" AS "t0"
JOIN "public"."User" AS "t1" ON ("t1"."id" = "t0"."author_id")
ORDER BY "t1"."email" DESC NULLS LAST, "t0"."title" ASC
LIMIT 4
