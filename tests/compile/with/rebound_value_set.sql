WITH
"v" AS (
SELECT ROW(v) AS result, v FROM (SELECT unnest(ARRAY[1, 2, 3]::int8[]) AS v) AS _scalar
),
"v__1" AS (
SELECT ROW(v) AS result, v FROM (SELECT unnest(ARRAY[4, 5]::int8[]) AS v) AS _scalar
)
SELECT ROW(v) AS result, v FROM (SELECT (4 = ANY(ARRAY(SELECT "t0"."v" FROM "v__1" AS "t0"))) AS v OFFSET 0) AS _scalar
