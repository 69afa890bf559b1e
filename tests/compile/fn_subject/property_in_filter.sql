SELECT (
    "t0"."id"::uuid,
    "t0"."name"::text
) AS result
FROM "public"."User" AS "t0"
WHERE ("t0"."name" = ANY(ARRAY(SELECT "name" FROM (
    SELECT 'default::User'::text AS "__type__", * FROM "public"."older"(29) AS "t1"
) AS "_rows")))
