SELECT ROW(("t0"."age" + 1)) AS result
FROM "public"."User" AS "t0"
WHERE (("t0"."age" + 1) IS DISTINCT FROM NULL)
