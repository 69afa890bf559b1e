WITH
"v" AS (
SELECT ROW(v) AS result, v FROM (SELECT unnest(ARRAY[3, 1, 2]::int8[]) AS v) AS _scalar
)
SELECT ROW(v) AS result, v FROM (SELECT unnest(ARRAY(SELECT "t0"."v" FROM "v" AS "t0")) AS v OFFSET 0) AS _scalar
ORDER BY "v" ASC NULLS LAST
