SELECT (
    "t0"."__type__",
    "t0"."id"::uuid,
    "t0"."title"::text
) AS result
FROM (
    SELECT 'default::Post'::text AS "__type__", "id", "title" FROM "public"."Post"
    UNION ALL
    SELECT 'default::Note'::text AS "__type__", "id", "title" FROM "public"."Note"
    UNION ALL
    SELECT 'default::Post'::text AS "__type__", "id", "title" FROM "public"."Post"
) AS "t0"
ORDER BY "t0"."title" ASC
LIMIT 2
