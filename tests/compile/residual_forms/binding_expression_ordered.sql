WITH
"v" AS (
SELECT ROW(v) AS result, v FROM (SELECT unnest(ARRAY[3, 1, 2]::int8[]) AS v) AS _scalar
)
SELECT ROW(("t0"."v" + 1)) AS result
FROM "v" AS "t0"
ORDER BY "t0"."v" ASC NULLS LAST
