WITH
"a__b" AS (
SELECT ROW(v) AS result, v FROM (SELECT 1 AS v) AS _scalar
),
"a" AS (
SELECT ROW(v) AS result, v FROM (SELECT 2 AS v) AS _scalar
)
SELECT ROW(v) AS result, v FROM (SELECT ((SELECT "v" FROM "a__b") + (SELECT "v" FROM "a")) AS v OFFSET 0) AS _scalar WHERE v IS DISTINCT FROM NULL
