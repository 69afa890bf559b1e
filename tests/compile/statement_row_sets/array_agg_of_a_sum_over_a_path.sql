SELECT ROW(coalesce(array_agg(("t0"."age" + 1)) FILTER (WHERE ("t0"."age" + 1) IS DISTINCT FROM NULL), ('{}'))) AS result
FROM "public"."User" AS "t0"
