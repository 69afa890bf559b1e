SELECT (
    "t0"."id"::uuid,
    "t0"."name"::text
) AS result
FROM "public"."User" AS "t0"
WHERE ("t0"."name" = ANY(ARRAY(SELECT "name" FROM (
    SELECT 'default::User'::text AS "__type__", * FROM "public"."older"(1) AS "t1"
) AS "_rows")))
ORDER BY "t0"."name" ASC
