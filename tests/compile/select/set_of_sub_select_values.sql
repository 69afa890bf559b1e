SELECT ROW(v) AS result, v FROM (SELECT unnest(ARRAY(SELECT "t0"."age" FROM "public"."User" AS "t0"
WHERE (("t0"."name" = 'ann') AND ("t0"."age" IS NOT NULL)))) AS v OFFSET 0) AS _scalar WHERE v IS NOT NULL
UNION ALL
SELECT ROW(v) AS result, v FROM (SELECT 5 AS v) AS _scalar WHERE v IS NOT NULL
UNION ALL
SELECT ROW(v) AS result, v FROM (SELECT unnest(ARRAY(SELECT "t1"."age" FROM "public"."User" AS "t1"
WHERE (("t1"."name" = 'nobody') AND ("t1"."age" IS NOT NULL)))) AS v OFFSET 0) AS _scalar WHERE v IS NOT NULL
