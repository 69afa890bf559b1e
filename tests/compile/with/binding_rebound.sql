WITH
"x" AS (
SELECT ROW(v) AS result, v FROM (SELECT 1 AS v) AS _scalar
),
"x__1" AS (
SELECT ROW(v) AS result, v FROM (SELECT 2 AS v) AS _scalar
)
SELECT "result" FROM "x__1"
