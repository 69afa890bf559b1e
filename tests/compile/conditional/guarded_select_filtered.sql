WITH
"_dml" AS (
    SELECT * FROM "public"."Post" AS "t1"
WHERE $1
)
SELECT (
    'default::Post'::text,
    "t0"."id"::uuid,
    "t0"."title"::text
) AS result
FROM "_dml" AS "t0"
WHERE ("t0"."title" = 'Hello')
