WITH
"a" AS (
    SELECT v AS result, v FROM (SELECT "t0"."address" AS v
    FROM "public"."Person" AS "t0"
WHERE ("t0"."address" IS DISTINCT FROM NULL)) AS _scalar
)
SELECT ROW(v) AS result, v FROM (SELECT unnest(ARRAY(SELECT (("t1"."v")."street")::text FROM "a" AS "t1")) AS v OFFSET 0) AS _scalar
