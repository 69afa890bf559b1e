WITH
"b" AS (
SELECT ROW("_f0", "_f1") AS result, "_f0" AS "x", "_f1" AS "y" FROM (SELECT 1 AS "_f0", 'k' AS "_f1") AS _obj
)
SELECT ROW(v) AS result, v FROM (SELECT (SELECT "y" FROM "b") AS v OFFSET 0) AS _scalar WHERE v IS DISTINCT FROM NULL
