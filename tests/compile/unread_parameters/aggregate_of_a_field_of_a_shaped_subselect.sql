WITH "_parameters" AS (SELECT $1::text)
SELECT ROW(v) AS result, v FROM (SELECT ((SELECT coalesce(sum("_s"."v"), 0) FROM unnest(ARRAY(SELECT "t0"."age" FROM "public"."User" AS "t0"
WHERE ("t0"."age" IS NOT NULL))) AS "_s"("v")))::int8 AS v OFFSET 0) AS _scalar
