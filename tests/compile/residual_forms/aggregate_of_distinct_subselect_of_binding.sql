WITH
"v" AS (
SELECT ROW(v) AS result, v FROM (SELECT unnest(ARRAY[3, 1, 2, 3]::int8[]) AS v) AS _scalar
)
SELECT ROW(v) AS result, v FROM (SELECT ((SELECT coalesce(sum("_s"."v"), 0) FROM unnest(ARRAY(SELECT DISTINCT "t0"."v" FROM "v" AS "t0"
WHERE ("t0"."v" > 1))) AS "_s"("v")))::int8 AS v OFFSET 0) AS _scalar
