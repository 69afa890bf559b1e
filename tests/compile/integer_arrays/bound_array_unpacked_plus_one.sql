WITH
"a" AS (
SELECT v AS result, v FROM (SELECT ARRAY[2147483647]::int8[] AS v) AS _raw
)
SELECT ROW(v) AS result, v FROM (SELECT (unnest(ARRAY(SELECT v FROM unnest((SELECT "v" FROM "a")) AS _a(v) WHERE v IS DISTINCT FROM NULL)) + 1) AS v OFFSET 0) AS _scalar
