WITH
"a" AS (
    SELECT ROW(v) AS result, v FROM (SELECT coalesce(array_agg("t0"."age"), ('{}')) AS v
    FROM "public"."User" AS "t0"
WHERE ("t0"."age" IS NOT NULL)) AS _scalar
)
SELECT ROW(v) AS result, v FROM (SELECT coalesce(array_length((SELECT "v" FROM "a"), 1), cardinality((SELECT "v" FROM "a")))::int8 AS v OFFSET 0) AS _scalar WHERE v IS DISTINCT FROM NULL
