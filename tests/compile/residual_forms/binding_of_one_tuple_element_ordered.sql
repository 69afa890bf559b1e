WITH
"v" AS (
SELECT v AS result, v FROM (SELECT ROW(2, 'ann') AS v) AS _raw
)
SELECT ROW((("t0"."v")."f1")::int8) AS result
FROM "v" AS "t0"
ORDER BY (("t0"."v")."f1")::int8 ASC NULLS LAST
