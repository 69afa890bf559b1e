WITH
"o" AS (
SELECT ROW("_f0", "_f1") AS result, "_f0" AS "a", "_f1" AS "b" FROM (SELECT 1 AS "_f0", 'x' AS "_f1") AS _obj
)
SELECT ROW(v) AS result, v FROM (SELECT (SELECT "a" FROM "o") AS v OFFSET 0) AS _scalar WHERE v IS DISTINCT FROM NULL
OFFSET 1
