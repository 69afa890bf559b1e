WITH
"t" AS (
    SELECT "result", "result" AS v FROM (
SELECT (9, 0) AS result
    ) AS "_tuple"
)
SELECT * FROM (
SELECT ROW(v) AS result, v FROM (SELECT 9 AS v) AS _scalar
) AS "_filtered"
WHERE (0 > 0)
