WITH
"w_b" AS (
SELECT ROW("_f0") AS result, "_f0" AS "x" FROM (SELECT 1 AS "_f0") AS _obj
),
"b" AS (
SELECT ROW("_f0") AS result, "_f0" AS "x" FROM (SELECT 2 AS "_f0") AS _obj
),
"b__1" AS (
SELECT ROW("_f0") AS result, "_f0" AS "x" FROM (SELECT 3 AS "_f0") AS _obj
)
SELECT ROW(v) AS result, v FROM (SELECT (((SELECT "x" FROM "w_b"))::int8 + (SELECT "x" FROM "b__1")) AS v OFFSET 0) AS _scalar WHERE v IS DISTINCT FROM NULL
