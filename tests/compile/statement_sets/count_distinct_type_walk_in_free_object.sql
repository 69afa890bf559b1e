SELECT ROW("_f0") AS result, "_f0" AS "a" FROM (SELECT (SELECT count(DISTINCT "t1"."id")
FROM "public"."Post" AS "t0"
JOIN "public"."User" AS "t1" ON "t0"."author_id" = "t1"."id") AS "_f0" OFFSET 0) AS _obj
