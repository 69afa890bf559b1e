SELECT ROW(v) AS result, v FROM (SELECT unnest(ARRAY(SELECT 25 FROM "public"."User" AS "t0"
WHERE ("t0"."age" IS NOT NULL))) AS v OFFSET 0) AS _scalar
