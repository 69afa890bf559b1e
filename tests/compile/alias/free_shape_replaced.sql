SELECT ROW("_f0") AS result, "_f0" AS "b" FROM (SELECT 2 AS "_f0") AS _obj
