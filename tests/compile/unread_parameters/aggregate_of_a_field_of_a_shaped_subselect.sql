WITH "_parameters" AS (SELECT $1::text)
SELECT ROW(v) AS result, v FROM (SELECT (SELECT coalesce(sum("t0"."age")::int8, (0))
FROM "public"."User" AS "t0"
WHERE ("t0"."age" IS NOT NULL)) AS v OFFSET 0) AS _scalar
