WITH
"a""b" AS (
SELECT ROW(v) AS result, v FROM (SELECT 1 AS v) AS _scalar
)
SELECT "result" FROM "a""b"
