WITH
"b" AS (
    SELECT * FROM (
    SELECT 'library::Book'::text AS "__type__", "id", "title", "isbn", "year", "summary", "author_id" FROM "library"."Book"
    UNION ALL
    SELECT 'library::Ebook'::text AS "__type__", "id", "title", "isbn", "year", "summary", "author_id" FROM "library"."Ebook"
    ) AS "t0"
WHERE ("t0"."year" > 1900)
),
"_for_x" AS (
    SELECT "id" AS v FROM (
    SELECT * FROM "b" AS "t1"
    ) AS _src
),
"_nested_dml_0__ids__u0" AS (
MERGE INTO "library"."Book" AS "t2"
USING (SELECT * FROM "_for_x" WHERE NOT EXISTS (SELECT FROM "_for_x"
JOIN "library"."Book" AS "t2" ON ("t2"."id" = "_for_x"."v")
GROUP BY "t2"."id" HAVING CASE WHEN count(*) > 1 THEN "_zorva".assert(FALSE, 'object ' || "t2"."id" || ' of library::Book is updated by more than one iteration of the for loop: nothing was written') ELSE FALSE END)) AS "_for_x"
ON ("t2"."id" = "_for_x"."v")
WHEN MATCHED THEN UPDATE SET "summary" = 'z'
RETURNING "t2"."id", "t2"."title", "t2"."isbn", "t2"."year", "t2"."summary", "t2"."author_id"
),
"_nested_dml_0__ids__u1" AS (
MERGE INTO "library"."Ebook" AS "t2"
USING (SELECT * FROM "_for_x" WHERE NOT EXISTS (SELECT FROM "_for_x"
JOIN "library"."Ebook" AS "t2" ON ("t2"."id" = "_for_x"."v")
GROUP BY "t2"."id" HAVING CASE WHEN count(*) > 1 THEN "_zorva".assert(FALSE, 'object ' || "t2"."id" || ' of library::Book is updated by more than one iteration of the for loop: nothing was written') ELSE FALSE END)) AS "_for_x"
ON ("t2"."id" = "_for_x"."v")
WHEN MATCHED THEN UPDATE SET "summary" = 'z'
RETURNING "t2"."id", "t2"."title", "t2"."isbn", "t2"."year", "t2"."summary", "t2"."author_id"
),
"_nested_dml_0__ids" AS (
SELECT 'library::Book'::text AS "__type__", "id", "title", "isbn", "year", "summary", "author_id" FROM "_nested_dml_0__ids__u0"
UNION ALL
SELECT 'library::Ebook'::text AS "__type__", "id", "title", "isbn", "year", "summary", "author_id" FROM "_nested_dml_0__ids__u1"
),
"_nested_dml_0" AS (
    SELECT * FROM "_nested_dml_0__ids"
)
SELECT (
    "t3"."__type__",
    "t3"."id"::uuid,
    "t3"."title"::text,
    "t3"."summary"::text
) AS result
FROM "_nested_dml_0" AS "t3"
ORDER BY "t3"."title" ASC
