WITH
"x" AS (
SELECT ROW(v) AS result, v FROM (SELECT 5 AS v) AS _scalar
)
SELECT ROW(v) AS result, v FROM (SELECT (1 + ((SELECT "v" FROM "x") * 2)) AS v OFFSET 0) AS _scalar WHERE v IS DISTINCT FROM NULL
