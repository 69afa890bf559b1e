SELECT ROW(unnest(ARRAY(SELECT (NOT ("t0"."age" = "t1"."views")) FROM "public"."Post" AS "t1"
WHERE ((NOT ("t0"."age" = "t1"."views")) IS NOT NULL)))) AS result
FROM "public"."User" AS "t0"
