WITH
"a" AS (
    SELECT v AS result, v FROM (SELECT "t0"."address" AS v
    FROM "public"."Person" AS "t0"
WHERE ("t0"."address" IS DISTINCT FROM NULL)) AS _scalar
),
"b" AS (
SELECT "result" FROM "a"
)
SELECT "result" FROM "b"
