UPDATE "public"."Post" AS "t0"
SET "author_id" = (SELECT "t1"."id"
FROM "public"."User" AS "t1"
WHERE ("t1"."name" = 'bob'))
WHERE ("t0"."title" = 'Hello')
RETURNING (
    'default::Post'::text,
    "t0"."id"::uuid
) AS result
