WITH
"t" AS (
    SELECT "result", "result" AS v FROM (
SELECT (($1)::int8, 'a') AS result WHERE (($1)::int8 IS NOT NULL)
    ) AS "_tuple"
)
SELECT (((SELECT (("result")."f1")::int8 FROM "t") + 1), (SELECT (("result")."f2")::text FROM "t")) AS result WHERE (((SELECT (("result")."f1")::int8 FROM "t") IS NOT NULL) AND ((SELECT (("result")."f2")::text FROM "t") IS NOT NULL))
