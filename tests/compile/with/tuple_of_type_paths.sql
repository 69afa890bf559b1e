SELECT ROW("t0"."name", "t0"."age") AS result
FROM "public"."User" AS "t0"
WHERE ("t0"."age" IS NOT NULL)
