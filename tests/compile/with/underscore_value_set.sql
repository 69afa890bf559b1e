WITH
"w_v" AS (
SELECT ROW(v) AS result, v FROM (SELECT unnest(ARRAY[1, 2, 3]::int8[]) AS v) AS _scalar
)
SELECT ROW(v) AS result, v FROM (SELECT (2 = ANY(ARRAY(SELECT "t0"."v" FROM "w_v" AS "t0"))) AS v OFFSET 0) AS _scalar
