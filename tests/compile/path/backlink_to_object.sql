SELECT (
    'default::Post'::text,
    "t1"."id"::uuid,
    "t1"."title"::text
) AS result
FROM "public"."User" AS "t0"
JOIN "public"."Post" AS "t1" ON "t1"."author_id" = "t0"."id"
