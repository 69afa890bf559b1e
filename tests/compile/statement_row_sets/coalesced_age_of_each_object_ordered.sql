SELECT ROW(COALESCE("t0"."age", 0)) AS result
FROM "public"."User" AS "t0"
ORDER BY "t0"."name" ASC
