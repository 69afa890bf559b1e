WITH "_parameters" AS (SELECT $1::text)
SELECT ROW(v) AS result, v FROM (SELECT EXISTS((SELECT 1
FROM "public"."User" AS "t0"
WHERE ("t0"."age" > 40))) AS v OFFSET 0) AS _scalar
