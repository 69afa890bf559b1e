WITH
"a" AS (
SELECT ROW(v) AS result, v FROM (SELECT 1 AS v) AS _scalar
)
SELECT ROW(v) AS result, v FROM (SELECT ((SELECT "v" FROM "a") + 1) AS v OFFSET 0) AS _scalar WHERE v IS DISTINCT FROM NULL
