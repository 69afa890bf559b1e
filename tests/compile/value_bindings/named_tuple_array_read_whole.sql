WITH
"c" AS (
    SELECT ROW(v) AS result, v FROM (SELECT "t0"."stops" AS v
    FROM "public"."Person" AS "t0"
WHERE ("t0"."stops" IS DISTINCT FROM NULL)) AS _scalar
)
SELECT "result" FROM "c"
