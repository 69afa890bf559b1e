WITH
"a" AS (
SELECT ROW(v) AS result, v FROM (SELECT unnest(ARRAY[1, 2]::int8[]) AS v) AS _scalar
)
SELECT v AS result, v FROM (SELECT ARRAY[unnest(ARRAY(SELECT "t0"."v" FROM "a" AS "t0"))] AS v OFFSET 0) AS _raw
