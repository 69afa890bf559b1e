WITH
"t" AS (
    SELECT "result", "result" AS v FROM (
SELECT (($1)::int8, 'a') AS result WHERE (($1)::int8 IS NOT NULL)
    ) AS "_tuple"
)
SELECT ROW(v) AS result, v FROM (SELECT unnest(ARRAY(SELECT (("t0"."v")."f2")::text FROM "t" AS "t0")) AS v OFFSET 0) AS _scalar
