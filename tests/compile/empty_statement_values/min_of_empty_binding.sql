WITH
"x" AS (
    SELECT * FROM "public"."User" AS "t0"
WHERE ("t0"."name" = 'zz')
)
SELECT ROW(v) AS result, v FROM (SELECT (SELECT min("t1"."age")
FROM "x" AS "t1"
WHERE ("t1"."age" IS NOT NULL)) AS v OFFSET 0) AS _scalar WHERE v IS DISTINCT FROM NULL
