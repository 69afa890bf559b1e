WITH
"v" AS (
SELECT v AS result, v FROM (SELECT ROW(2, 'ann') AS v) AS _raw
)
SELECT ROW(v) AS result, v FROM (SELECT unnest(ARRAY(SELECT (("t0"."v")."f2")::text FROM "v" AS "t0")) AS v OFFSET 0) AS _scalar
