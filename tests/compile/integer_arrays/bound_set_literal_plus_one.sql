WITH
"a" AS (
SELECT ROW(v) AS result, v FROM (SELECT unnest(ARRAY[2147483647, 1]::int8[]) AS v) AS _scalar
)
SELECT ROW(v) AS result, v FROM (SELECT unnest(ARRAY(SELECT ("t1"."v" + 1) FROM unnest(ARRAY(SELECT "t0"."v" FROM "a" AS "t0")) AS "t1"("v"))) AS v OFFSET 0) AS _scalar
