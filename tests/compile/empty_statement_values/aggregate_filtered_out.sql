SELECT ROW(v) AS result, v FROM (SELECT (SELECT min("t0"."age")
FROM "public"."User" AS "t0"
WHERE (FALSE AND ("t0"."age" IS NOT NULL))) AS v OFFSET 0) AS _scalar WHERE v IS DISTINCT FROM NULL
