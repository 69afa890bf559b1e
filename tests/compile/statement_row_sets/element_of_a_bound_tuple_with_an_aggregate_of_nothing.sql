WITH
"t" AS (
    SELECT "result", "result" AS v FROM (
SELECT ('x', (SELECT max("t0"."age")
FROM "public"."User" AS "t0"
WHERE (("t0"."name" = 'zz') AND ("t0"."age" IS NOT NULL)))) AS result WHERE ((SELECT max("t0"."age")
FROM "public"."User" AS "t0"
WHERE (("t0"."name" = 'zz') AND ("t0"."age" IS NOT NULL))) IS NOT NULL)
    ) AS "_tuple"
)
SELECT ROW(v) AS result, v FROM (SELECT ((SELECT (("result")."f1")::text FROM "t") || 'y') AS v OFFSET 0) AS _scalar WHERE v IS DISTINCT FROM NULL
