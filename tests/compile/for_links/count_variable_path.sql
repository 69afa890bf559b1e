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
    SELECT ROW(v) AS result, v FROM (SELECT (SELECT count(*)
    FROM (
        SELECT 'library::Book'::text AS "__type__", "id", "title", "isbn", "year", "summary", "author_id" FROM "library"."Book"
        UNION ALL
        SELECT 'library::Ebook'::text AS "__type__", "id", "title", "isbn", "year", "summary", "author_id" FROM "library"."Ebook"
    ) AS "t1"
    JOIN (SELECT "source", "target", "weight" FROM "library"."Book.tags" UNION ALL SELECT "source", "target", "weight" FROM "library"."Ebook.tags") AS "t3" ON "t3"."source" = "t1"."id"
    JOIN "library"."Tag" AS "t2" ON "t2"."id" = "t3"."target"
    WHERE ("t1"."id" = "_for_b"."v")) AS v OFFSET 0) AS _scalar
) AS "_body"
