WITH
"v" AS (
SELECT v AS result, v FROM (SELECT ROW(1, 'a') AS v) AS _raw
UNION ALL
SELECT v AS result, v FROM (SELECT ROW(2, 'b') AS v) AS _raw
)
SELECT ROW(v) AS result, v FROM (SELECT unnest(ARRAY(SELECT (("t0"."v")."f1")::int8 FROM "v" AS "t0")) AS v OFFSET 0) AS _scalar
