WITH "_parameters" AS (SELECT $1::text)
SELECT ROW(v) AS result, v FROM (SELECT unnest(ARRAY(SELECT "t0"."name" FROM "public"."User" AS "t0"
WHERE ("t0"."age" > 20))) AS v OFFSET 0) AS _scalar
