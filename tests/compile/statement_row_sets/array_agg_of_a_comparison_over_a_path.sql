SELECT ROW(coalesce(array_agg(("t0"."age" > 30)) FILTER (WHERE ("t0"."age" > 30) IS DISTINCT FROM NULL), ('{}'))) AS result
FROM "public"."User" AS "t0"
