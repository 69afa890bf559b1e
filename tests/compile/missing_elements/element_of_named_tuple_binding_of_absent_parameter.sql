WITH
"t" AS (
    SELECT "result", "result" AS v FROM (
SELECT (($1)::int8, 'a') AS result WHERE (($1)::int8 IS NOT NULL)
    ) AS "_tuple"
)
SELECT ROW(v) AS result, v FROM (SELECT (SELECT (("result")."f2")::text FROM "t") AS v OFFSET 0) AS _scalar WHERE v IS DISTINCT FROM NULL
