WITH
"c" AS (
    SELECT ROW(v) AS result, v FROM (SELECT "t0"."born" AS v
    FROM "public"."Person" AS "t0"
WHERE ("t0"."born" IS NOT NULL)) AS _scalar
)
SELECT "result" FROM "c"
