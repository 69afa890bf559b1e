WITH
"a" AS (
    SELECT ROW(v) AS result, v FROM (SELECT coalesce(bool_and(COALESCE(("t0"."age" > 20), TRUE)), (true)) AS v
    FROM "public"."User" AS "t0") AS _scalar
)
SELECT v AS result, v FROM (SELECT CASE WHEN ((SELECT "v" FROM "a") IS NOT NULL) THEN ARRAY[(SELECT "v" FROM "a"), TRUE] ELSE NULL END AS v OFFSET 0) AS _raw WHERE v IS DISTINCT FROM NULL
