INSERT INTO "public"."Post" ("title", "author_id") VALUES ('x', (SELECT "t1"."id"
FROM "public"."User" AS "t1"
WHERE ("t1"."name" = 'cy')))
RETURNING (
    'default::Post'::text,
    "id"::uuid
) AS result
