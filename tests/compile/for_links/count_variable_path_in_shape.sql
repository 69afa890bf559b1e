SELECT "_body".result
FROM (
    SELECT "id" AS v FROM (
    SELECT * FROM (
    SELECT 'library::Book'::text AS "__type__", "id", "title", "isbn", "year", "summary", "author_id" FROM "library"."Book"
    UNION ALL
    SELECT 'library::Ebook'::text AS "__type__", "id", "title", "isbn", "year", "summary", "author_id" FROM "library"."Ebook"
    ) AS "t0"
    ) AS _src
) AS "_for_b"
CROSS JOIN LATERAL (
    SELECT (
        'library::Author'::text,
        "t1"."id"::uuid,
        "t1"."name"::text,
        (SELECT count(*)
    FROM (
        SELECT 'library::Book'::text AS "__type__", "id", "title", "isbn", "year", "summary", "author_id" FROM "library"."Book"
        UNION ALL
        SELECT 'library::Ebook'::text AS "__type__", "id", "title", "isbn", "year", "summary", "author_id" FROM "library"."Ebook"
    ) AS "t2"
    JOIN (SELECT "source", "target", "weight" FROM "library"."Book.tags" UNION ALL SELECT "source", "target", "weight" FROM "library"."Ebook.tags") AS "t4" ON "t4"."source" = "t2"."id"
    JOIN "library"."Tag" AS "t3" ON "t3"."id" = "t4"."target"
    WHERE ("t2"."id" = "_for_b"."v"))
    ) AS result
    FROM "library"."Author" AS "t1"
    WHERE ("t1"."id" = (SELECT "t6"."id"
    FROM (
        SELECT 'library::Book'::text AS "__type__", "id", "title", "isbn", "year", "summary", "author_id" FROM "library"."Book"
        UNION ALL
        SELECT 'library::Ebook'::text AS "__type__", "id", "title", "isbn", "year", "summary", "author_id" FROM "library"."Ebook"
    ) AS "t5"
    JOIN "library"."Author" AS "t6" ON "t5"."author_id" = "t6"."id"
    WHERE ("t5"."id" = "_for_b"."v")))
) AS "_body"
