WITH
"a" AS (
SELECT ROW(v) AS result, v FROM (SELECT 1 AS v) AS _scalar
),
"wa__b" AS (
SELECT ROW(v) AS result, v FROM (SELECT 2 AS v) AS _scalar
)
SELECT "result" FROM "wa__b"
