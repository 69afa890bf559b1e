WITH
"p" AS (
    SELECT * FROM "public"."Post" AS "t0"
)
SELECT (
    "t1"."__type__",
    "t1"."id"::uuid,
    "t1"."title"::text
) AS result
FROM (
    SELECT 'default::Post'::text AS "__type__", "id", "title" FROM "p"
    UNION ALL
    SELECT 'default::Note'::text AS "__type__", "id", "title" FROM "public"."Note"
) AS "t1"
WHERE ("t1"."title" <> 'x')
ORDER BY "t1"."title" DESC
