WITH
"t" AS (
    SELECT "result", "result" AS v FROM (
SELECT (1, ROW(2, 3)) AS result
    ) AS "_tuple"
)
SELECT ROW(v) AS result, v FROM (SELECT 2 AS v) AS _scalar
