SELECT ROW("_f0") AS result, "_f0" AS "adults" FROM (SELECT ARRAY(SELECT "t0"."id" FROM "public"."User" AS "t0"
WHERE ("t0"."age" > 1)
ORDER BY "t0"."name" ASC) AS "_f0" OFFSET 0) AS _obj
