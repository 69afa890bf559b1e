SELECT ROW(("t0"."age")::text) AS result
FROM "public"."User" AS "t0"
WHERE (("t0"."age")::text IS NOT NULL)
