WITH
"c" AS (
    SELECT ROW(v::text) AS result, v FROM (SELECT "t0"."mood" AS v
    FROM "public"."Person" AS "t0"
WHERE ("t0"."mood" IS NOT NULL)) AS _scalar
)
SELECT "result" FROM "c"
