SELECT ROW("_f0", "_f1") AS result, "_f0" AS "a", "_f1" AS "b" FROM (SELECT 1 AS "_f0", NULL AS "_f1") AS _obj
