INSERT INTO "public"."Post" ("title", "views", "rating", "status", "author_id") VALUES ('w', (7)::int4, 4, 'published', (SELECT "t1"."id"
FROM "public"."User" AS "t1"
WHERE ("t1"."name" = 'ann')))
RETURNING (
    'default::Post'::text,
    "id"::uuid
) AS result
