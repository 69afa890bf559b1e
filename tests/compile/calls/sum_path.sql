SELECT ROW(coalesce(sum("t0"."age")::int8, (0))) AS result
FROM "public"."User" AS "t0"
WHERE ("t0"."age" IS NOT NULL)
