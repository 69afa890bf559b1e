SELECT ROW(("t0"."name" || '?')) AS result
FROM "public"."User" AS "t0"
