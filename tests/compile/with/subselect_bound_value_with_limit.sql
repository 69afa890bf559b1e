WITH
"x" AS (
SELECT ROW(v) AS result, v FROM (SELECT 1 AS v) AS _scalar
)
SELECT ROW(v) AS result, v FROM (SELECT (1 + (SELECT "t0"."v"
FROM "x" AS "t0"
LIMIT 1)) AS v OFFSET 0) AS _scalar WHERE v IS DISTINCT FROM NULL
