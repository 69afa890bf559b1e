SELECT ROW("_f0") AS result, "_f0" AS "a" FROM (SELECT (SELECT count(DISTINCT "t0"."author_id")
FROM "public"."Post" AS "t0") AS "_f0" OFFSET 0) AS _obj
