SELECT * FROM (
SELECT ROW("_f0") AS result, "_f0" AS "a" FROM (SELECT 1 AS "_f0") AS _obj
) AS "_filtered"
WHERE (NOT $1)
