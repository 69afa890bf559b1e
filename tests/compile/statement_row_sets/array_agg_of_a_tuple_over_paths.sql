SELECT ROW(coalesce(array_agg(CASE WHEN ("t0"."age" IS NOT NULL) THEN ROW("t0"."age", "t0"."name") ELSE NULL END) FILTER (WHERE CASE WHEN ("t0"."age" IS NOT NULL) THEN ROW("t0"."age", "t0"."name") ELSE NULL END IS DISTINCT FROM NULL), ('{}'))) AS result
FROM "public"."User" AS "t0"
