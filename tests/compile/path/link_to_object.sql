SELECT (
    'default::User'::text,
    "t1"."id"::uuid,
    "t1"."name"::text,
    "t1"."email"::text
) AS result
FROM "public"."Post" AS "t0"
JOIN "public"."User" AS "t1" ON "t0"."author_id" = "t1"."id"
