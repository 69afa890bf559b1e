WITH
"t" AS (
    SELECT "result", "result" AS v FROM (
SELECT (1, (NULL)::int8) AS result WHERE ((NULL)::int8 IS NOT NULL)
    ) AS "_tuple"
)
SELECT ROW(v) AS result, v FROM (SELECT (SELECT (("result")."f1")::int8 FROM "t") AS v OFFSET 0) AS _scalar WHERE v IS DISTINCT FROM NULL
