SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    (SELECT coalesce(bool_or("_unnested"."v"), false) FROM unnest(ARRAY(SELECT ("t1"."__type__" = 'default::Post') FROM (
    SELECT 'default::Post'::text AS "__type__", "id", "title" FROM "public"."Post"
    UNION ALL
    SELECT 'default::Note'::text AS "__type__", "id", "title" FROM "public"."Note"
) AS "t1")) AS "_unnested"("v")),
    (SELECT coalesce(bool_and("_unnested"."v"), true) FROM unnest(ARRAY(SELECT ("t2"."__type__" = 'default::Post') FROM (
    SELECT 'default::Post'::text AS "__type__", "id", "title" FROM "public"."Post"
    UNION ALL
    SELECT 'default::Note'::text AS "__type__", "id", "title" FROM "public"."Note"
) AS "t2")) AS "_unnested"("v"))
) AS result
FROM "public"."User" AS "t0"
ORDER BY "t0"."name" ASC
LIMIT 1
