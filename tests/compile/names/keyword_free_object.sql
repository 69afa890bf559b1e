SELECT ROW("_f0", "_f1", "_f2") AS result, "_f0" AS "order", "_f1" AS "limit", "_f2" AS "first" FROM (SELECT 1 AS "_f0", 'x' AS "_f1", ROW(TRUE, (2.5::float8)) AS "_f2") AS _obj
