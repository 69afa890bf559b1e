WITH
"c" AS (
    SELECT ROW(v::text) AS result, v FROM (SELECT "t0"."ticket" AS v
    FROM "public"."Person" AS "t0"
WHERE ("t0"."ticket" IS NOT NULL)) AS _scalar
)
SELECT ROW(v) AS result, v FROM (SELECT (SELECT sum("v") FROM "c") AS v OFFSET 0) AS _scalar
