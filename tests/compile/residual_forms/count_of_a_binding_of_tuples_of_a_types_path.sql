WITH
"t" AS (
    SELECT v AS result, v FROM (SELECT ROW("t0"."name", 1) AS v
    FROM "public"."User" AS "t0") AS _scalar
)
SELECT ROW(v) AS result, v FROM (SELECT (SELECT count("v") FROM "t") AS v OFFSET 0) AS _scalar
