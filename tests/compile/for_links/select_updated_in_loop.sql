WITH "_for_x" AS (
SELECT * FROM (SELECT *, count(*) OVER (PARTITION BY "v") AS "_times" FROM (VALUES ('Dune'::text), ('Neuro'::text)) AS "_for_x"("v")) AS "_for_x"
WHERE _zorva.assert("_for_x"."_times" = 1, 'for-loop over a repeated value: its body nests a statement joined back to each iteration by the value, so each value may appear only once')
),
"_nested_dml_0__u0" AS (
MERGE INTO "library"."Book" AS "t1"
USING (SELECT * FROM "_for_x" WHERE NOT EXISTS (SELECT FROM "_for_x"
JOIN "library"."Book" AS "t1" ON ("t1"."title" = "_for_x"."v")
GROUP BY "t1"."id" HAVING CASE WHEN count(*) > 1 THEN "_zorva".assert(FALSE, 'object ' || "t1"."id" || ' of library::Book is updated by more than one iteration of the for loop: nothing was written') ELSE FALSE END)) AS "_for_x"
ON ("t1"."title" = "_for_x"."v")
WHEN MATCHED THEN UPDATE SET "summary" = ("_for_x"."v" || '?')
RETURNING "t1"."id", "t1"."title", "t1"."isbn", "t1"."year", "t1"."summary", "t1"."author_id", "_for_x"."v" AS "_outer___nested_dml_0"
),
"_nested_dml_0__u1" AS (
MERGE INTO "library"."Ebook" AS "t1"
USING (SELECT * FROM "_for_x" WHERE NOT EXISTS (SELECT FROM "_for_x"
JOIN "library"."Ebook" AS "t1" ON ("t1"."title" = "_for_x"."v")
GROUP BY "t1"."id" HAVING CASE WHEN count(*) > 1 THEN "_zorva".assert(FALSE, 'object ' || "t1"."id" || ' of library::Book is updated by more than one iteration of the for loop: nothing was written') ELSE FALSE END)) AS "_for_x"
ON ("t1"."title" = "_for_x"."v")
WHEN MATCHED THEN UPDATE SET "summary" = ("_for_x"."v" || '?')
RETURNING "t1"."id", "t1"."title", "t1"."isbn", "t1"."year", "t1"."summary", "t1"."author_id", "_for_x"."v" AS "_outer___nested_dml_0"
),
"_nested_dml_0" AS (
SELECT 'library::Book'::text AS "__type__", "id", "title", "isbn", "year", "summary", "author_id", "_outer___nested_dml_0" FROM "_nested_dml_0__u0"
UNION ALL
SELECT 'library::Ebook'::text AS "__type__", "id", "title", "isbn", "year", "summary", "author_id", "_outer___nested_dml_0" FROM "_nested_dml_0__u1"
)
SELECT "_body".result
FROM "_for_x"
CROSS JOIN LATERAL (
    SELECT (
        "t0"."__type__",
        "t0"."id"::uuid,
        "t0"."title"::text,
        "t0"."summary"::text
    ) AS result
    FROM (SELECT * FROM "_nested_dml_0" WHERE "_nested_dml_0"."_outer___nested_dml_0" = "_for_x"."v") AS "t0"
) AS "_body"
