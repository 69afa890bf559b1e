WITH
"b" AS (
SELECT ROW("_f0") AS result, "_f0" AS "x" FROM (SELECT 1 AS "_f0") AS _obj
)
SELECT ROW("_f0") AS result, "_f0" AS "v" FROM (SELECT ROW((SELECT "x" FROM "b"), 2) AS "_f0" OFFSET 0) AS _obj
