WITH "_parameters" AS (SELECT $2::int8)
SELECT ROW(v) AS result, v FROM (SELECT EXISTS((SELECT 1
FROM "public"."User" AS "t0"
WHERE ("t0"."name" = ($1)::text))) AS v OFFSET 0) AS _scalar
