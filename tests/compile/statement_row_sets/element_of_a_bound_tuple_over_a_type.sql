WITH
"t" AS (
    SELECT v AS result, v FROM (SELECT ROW("t0"."name", 1) AS v
    FROM "public"."User" AS "t0") AS _scalar
)
SELECT ROW(v) AS result, v FROM (SELECT unnest(ARRAY(SELECT (("t1"."v")."f1")::text FROM "t" AS "t1")) AS v OFFSET 0) AS _scalar
