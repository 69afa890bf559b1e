WITH
"t" AS (
    SELECT "result", "result" AS v FROM (
SELECT (unnest(ARRAY(SELECT v FROM unnest(ARRAY[1, 2]::int8[]) AS _a(v) WHERE v IS DISTINCT FROM NULL)), 2) AS result
    ) AS "_tuple"
)
SELECT ROW(v) AS result, v FROM (SELECT unnest(ARRAY(SELECT (("t0"."v")."f1")::int4 FROM "t" AS "t0")) AS v OFFSET 0) AS _scalar
