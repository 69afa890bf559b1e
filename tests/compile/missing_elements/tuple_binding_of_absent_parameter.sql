WITH
"t" AS (
    SELECT "result", "result" AS v FROM (
SELECT (1, ($1)::int8) AS result WHERE (($1)::int8 IS NOT NULL)
    ) AS "_tuple"
)
SELECT "result" FROM "t"
