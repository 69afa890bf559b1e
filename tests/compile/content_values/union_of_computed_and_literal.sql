SELECT ROW(v) AS result, v FROM (
SELECT "v" FROM (
    SELECT ROW(v) AS result, v FROM (SELECT upper("t0"."name") AS v
    FROM "public"."User" AS "t0") AS _scalar
) AS "_u0"
UNION ALL
SELECT "v" FROM (
SELECT ROW(v) AS result, v FROM (SELECT 'x' AS v) AS _scalar
) AS "_u1"
) AS _scalar
WHERE v IS DISTINCT FROM NULL
