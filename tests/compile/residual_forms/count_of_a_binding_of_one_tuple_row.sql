WITH
"t" AS (
    SELECT "result", "result" AS v FROM (
SELECT (1, 'a') AS result
    ) AS "_tuple"
)
SELECT ROW(v) AS result, v FROM (SELECT (SELECT count("v") FROM "t") AS v OFFSET 0) AS _scalar
