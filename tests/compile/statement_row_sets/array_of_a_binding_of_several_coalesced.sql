WITH
"a" AS (
    SELECT ROW(v) AS result, v FROM (SELECT "t0"."age" AS v
    FROM "public"."User" AS "t0"
WHERE (("t0"."age" > 26) AND ("t0"."age" IS NOT NULL))) AS _scalar
)
SELECT v AS result, v FROM (SELECT ARRAY[unnest(ARRAY(SELECT "t1"."v" FROM "a" AS "t1"))] AS v OFFSET 0) AS _raw
UNION ALL
SELECT v AS result, v FROM (SELECT CASE WHEN (NOT EXISTS (SELECT ARRAY[unnest(ARRAY(SELECT "t1"."v" FROM "a" AS "t1"))])) THEN ARRAY[5]::int8[] ELSE NULL END AS v OFFSET 0) AS _raw WHERE v IS DISTINCT FROM NULL
