SELECT ROW(("t0"."name" || '?')) AS result
FROM "public"."User" AS "t0"
WHERE (("t0"."name" || '?') IS DISTINCT FROM NULL)
