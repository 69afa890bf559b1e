INSERT INTO "public"."Post" ("title", "author_id") VALUES ('z', (SELECT "t1"."id"
FROM "public"."User" AS "t1"
WHERE ("t1"."name" = 'bob')
LIMIT 1))
RETURNING (
    'default::Post'::text,
    "id"::uuid
) AS result
