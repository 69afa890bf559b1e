SELECT ROW(COALESCE("t0"."age", 0)) AS result
FROM "public"."User" AS "t0"
WHERE ("t0"."name" = 'cy')
