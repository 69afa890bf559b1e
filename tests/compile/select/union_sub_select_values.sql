SELECT ROW(v) AS result, v FROM (SELECT unnest(ARRAY(SELECT "t0"."name" FROM "public"."User" AS "t0"
WHERE ("t0"."age" > 1)
ORDER BY "t0"."name" ASC)) AS v OFFSET 0) AS _scalar WHERE v IS NOT NULL
UNION ALL
SELECT ROW(v) AS result, v FROM (SELECT 'x' AS v) AS _scalar WHERE v IS NOT NULL
