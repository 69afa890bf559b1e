WITH
"a" AS (
    SELECT v AS result, v FROM (SELECT "t0"."address" AS v
    FROM "public"."Person" AS "t0"
WHERE ("t0"."address" IS DISTINCT FROM NULL)) AS _scalar
)
SELECT ("t2"."v", 1) AS result FROM (SELECT unnest(ARRAY(SELECT "t1"."v" FROM "a" AS "t1")) AS "v") AS "t2" WHERE ("t2"."v" IS DISTINCT FROM NULL)
