WITH "_for_x" AS (
SELECT * FROM (SELECT *, count(*) OVER (PARTITION BY "v") AS "_times" FROM (VALUES ('Dune'::text), ('Neuro'::text)) AS "_for_x"("v")) AS "_for_x"
WHERE _zorva.assert("_for_x"."_times" = 1, 'for-loop over a repeated value: its body nests a statement joined back to each iteration by the value, so each value may appear only once')
),
"_nested_dml_0__d0" AS (
DELETE FROM "library"."Book" AS "t1"
USING "_for_x"
WHERE ("t1"."title" = "_for_x"."v")
RETURNING "t1"."id", "t1"."title", "t1"."isbn", "t1"."year", "t1"."summary", "t1"."author_id", "_for_x"."v" AS "_outer___nested_dml_0"
),
"_nested_dml_0__d1" AS (
DELETE FROM "library"."Ebook" AS "t1"
USING "_for_x"
WHERE ("t1"."title" = "_for_x"."v")
RETURNING "t1"."id", "t1"."title", "t1"."isbn", "t1"."year", "t1"."summary", "t1"."author_id", "_for_x"."v" AS "_outer___nested_dml_0"
),
"_nested_dml_0" AS (
SELECT 'library::Book'::text AS "__type__", "id", "title", "isbn", "year", "summary", "author_id", "_outer___nested_dml_0" FROM "_nested_dml_0__d0"
UNION ALL
SELECT 'library::Ebook'::text AS "__type__", "id", "title", "isbn", "year", "summary", "author_id", "_outer___nested_dml_0" FROM "_nested_dml_0__d1"
)
SELECT "_body".result
FROM "_for_x"
CROSS JOIN LATERAL (
    SELECT (
        "t0"."__type__",
        "t0"."id"::uuid,
        "t0"."title"::text
    ) AS result
    FROM (SELECT * FROM "_nested_dml_0" WHERE "_nested_dml_0"."_outer___nested_dml_0" = "_for_x"."v") AS "t0"
) AS "_body"
