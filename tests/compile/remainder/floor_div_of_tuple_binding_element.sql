WITH
"t" AS (
    SELECT "result", "result" AS v FROM (
SELECT ((20 + 0), 'a') AS result
    ) AS "_tuple"
)
SELECT ROW(v) AS result, v FROM (SELECT (floor(((SELECT (("result")."f1")::int8 FROM "t"))::numeric(39,20) / ((-7))))::int8 AS v OFFSET 0) AS _scalar
