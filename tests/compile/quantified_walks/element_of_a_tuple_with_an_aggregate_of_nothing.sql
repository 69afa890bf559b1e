SELECT ROW(v) AS result, v FROM (SELECT CASE WHEN ((SELECT max("t0"."age")
FROM "public"."User" AS "t0"
WHERE (("t0"."name" = 'zz') AND ("t0"."age" IS NOT NULL))) IS NOT NULL) THEN 1 ELSE NULL END AS v OFFSET 0) AS _scalar WHERE v IS DISTINCT FROM NULL
