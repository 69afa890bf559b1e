WITH
"p" AS (
    SELECT v AS result, v FROM (SELECT "t0"."point" AS v
    FROM "public"."User" AS "t0"
WHERE ("t0"."point" IS DISTINCT FROM NULL)) AS _scalar
)
SELECT "result" FROM "p"
