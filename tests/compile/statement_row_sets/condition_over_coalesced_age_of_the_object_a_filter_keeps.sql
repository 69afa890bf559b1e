SELECT ROW(CASE WHEN (COALESCE("t0"."age", 0) > 40) THEN 'old' ELSE 'young' END) AS result
FROM "public"."User" AS "t0"
WHERE ("t0"."name" = 'dee')
