WITH
"a" AS (
    SELECT ROW(v) AS result, v FROM (SELECT "t0"."age" AS v
    FROM "public"."User" AS "t0"
WHERE (("t0"."age" > 26) AND ("t0"."age" IS NOT NULL))) AS _scalar
)
SELECT ROW(v) AS result, v FROM (SELECT (ARRAY[unnest(ARRAY(SELECT "t1"."v" FROM "a" AS "t1"))] = (ARRAY[30])::int8[]) AS v OFFSET 0) AS _scalar
