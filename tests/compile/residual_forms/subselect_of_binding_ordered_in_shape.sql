WITH
"v" AS (
SELECT ROW(v) AS result, v FROM (SELECT unnest(ARRAY[3, 1, 2]::int8[]) AS v) AS _scalar
)
SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    (SELECT "t1"."v"
FROM "v" AS "t1"
ORDER BY "t1"."v" ASC NULLS LAST
LIMIT 1)
) AS result
FROM "public"."User" AS "t0"
WHERE ("t0"."name" = 'ann')
