WITH
"t" AS (
    SELECT "result", "result" AS v FROM (
SELECT (($1)::int8, ARRAY[2, 3]::int8[]) AS result WHERE (($1)::int8 IS NOT NULL)
    ) AS "_tuple"
)
SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    (SELECT (("result")."f1")::int8 FROM "t"),
    (SELECT ("result")."f2" FROM "t")
) AS result
FROM "public"."User" AS "t0"
WHERE ("t0"."name" = 'ann')
