WITH
"t" AS (
    SELECT "result", "result" AS v FROM (
SELECT (ROW(13, 'x'), 7) AS result
    ) AS "_tuple"
)
SELECT ROW(v) AS result, v FROM (SELECT (13 + 1) AS v) AS _scalar
