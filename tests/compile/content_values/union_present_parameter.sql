SELECT ROW(v) AS result, v FROM (
SELECT "v" FROM (
    SELECT ROW(v) AS result, v FROM (SELECT "t0"."age" AS v
    FROM "public"."User" AS "t0"
WHERE ("t0"."age" IS NOT NULL)) AS _scalar
) AS "_u0"
UNION ALL
SELECT "v" FROM (
SELECT ROW(v) AS result, v FROM (SELECT ($1)::int8 AS v) AS _scalar WHERE v IS DISTINCT FROM NULL
) AS "_u1"
) AS _scalar
WHERE v IS DISTINCT FROM NULL
