WITH
"t" AS (
    SELECT "result", "result" AS v FROM (
SELECT ((SELECT max("t0"."age")
FROM "public"."User" AS "t0"
WHERE ("t0"."age" IS NOT NULL)), 'x') AS result WHERE ((SELECT max("t0"."age")
FROM "public"."User" AS "t0"
WHERE ("t0"."age" IS NOT NULL)) IS NOT NULL)
    ) AS "_tuple"
)
SELECT (
    'default::User'::text,
    "t1"."id"::uuid,
    "t1"."name"::text,
    (SELECT (("result")."f1")::int8 FROM "t")
) AS result
FROM "public"."User" AS "t1"
WHERE ("t1"."name" = 'ann')
