WITH
"t" AS (
    SELECT "result", "result" AS v FROM (
SELECT (1, ROW(2, ROW(3, 'x'))) AS result
    ) AS "_tuple"
)
SELECT ('x', (3 + 1), 2) AS result
