INSERT INTO "library"."Ebook" ("title", "isbn", "author_id") VALUES ('x', 'E-1', (SELECT "t1"."id"
FROM "library"."Author" AS "t1"
WHERE ("t1"."name" = 'Old Author'))) ON CONFLICT ("isbn") DO UPDATE SET "title" = ("Ebook"."title" || '!')
RETURNING (
    'library::Ebook'::text,
    "id"::uuid
) AS result
