WITH
"a" AS (
    SELECT ROW(v) AS result, v FROM (SELECT coalesce(bool_or(COALESCE(("t0"."age" > 40), FALSE)), (false)) AS v
    FROM "public"."User" AS "t0") AS _scalar
)
SELECT * FROM (
SELECT ROW(v) AS result, v FROM (SELECT 1 AS v) AS _scalar
) AS "_filtered"
WHERE (SELECT "v" FROM "a")
