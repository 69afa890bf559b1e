SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    (SELECT COALESCE(array_agg(ROW(("t1"."__type__" = 'default::Post'))::record), ARRAY[]::record[]) FROM (
    SELECT 'default::Post'::text AS "__type__", "id", "title" FROM "public"."Post"
    UNION ALL
    SELECT 'default::Note'::text AS "__type__", "id", "title" FROM "public"."Note"
) AS "t1")
) AS result
FROM "public"."User" AS "t0"
ORDER BY "t0"."name" ASC
LIMIT 1
