WITH
"w_a" AS (
SELECT ROW(v) AS result, v FROM (SELECT 1 AS v) AS _scalar
),
"a" AS (
SELECT ROW(v) AS result, v FROM (SELECT 2 AS v) AS _scalar
),
"a__1" AS (
SELECT ROW(v) AS result, v FROM (SELECT 3 AS v) AS _scalar
),
"w_u" AS (
    SELECT * FROM "public"."User" AS "t0"
WHERE ("t0"."age" > 1)
)
SELECT ROW(v) AS result, v FROM (SELECT (((SELECT "v" FROM "w_a") + (SELECT "v" FROM "a__1")) + (SELECT count(*) FROM "w_u")) AS v OFFSET 0) AS _scalar WHERE v IS DISTINCT FROM NULL
