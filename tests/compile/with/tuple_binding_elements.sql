WITH
"t" AS (
    SELECT "result", "result" AS v FROM (
SELECT (1, 'ann') AS result
    ) AS "_tuple"
),
"u" AS (
    SELECT "result", "result" AS v FROM (
SELECT (upper('x'), 2) AS result
    ) AS "_tuple"
)
SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    (1 + 1),
    ('ann' || (SELECT (("result")."f1")::text FROM "u")),
    2
) AS result
FROM "public"."User" AS "t0"
WHERE ("t0"."name" = 'ann')
