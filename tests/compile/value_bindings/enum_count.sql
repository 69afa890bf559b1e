WITH
"c" AS (
    SELECT ROW(v::text) AS result, v FROM (SELECT "t0"."mood" AS v
    FROM "public"."Person" AS "t0"
WHERE ("t0"."mood" IS NOT NULL)) AS _scalar
)
SELECT ROW(v) AS result, v FROM (SELECT (SELECT count("v") FROM "c") AS v OFFSET 0) AS _scalar
