WITH
"t" AS (
    SELECT "result", "result" AS v FROM (
SELECT (1, 'a') AS result
    ) AS "_tuple"
)
SELECT ((SELECT "v" FROM "t"), 2) AS result WHERE ((SELECT "v" FROM "t") IS NOT NULL)
