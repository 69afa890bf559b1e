WITH
"a" AS (
    SELECT v AS result, v FROM (SELECT "t0"."address" AS v
    FROM "public"."Person" AS "t0"
WHERE ("t0"."address" IS DISTINCT FROM NULL)) AS _scalar
)
SELECT ROW(v) AS result, v FROM (SELECT (SELECT count("v") FROM "a") AS v OFFSET 0) AS _scalar
