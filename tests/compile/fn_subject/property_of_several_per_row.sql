SELECT (
    "t0"."id"::uuid,
    "t0"."name"::text,
    ARRAY(SELECT "name" FROM (
    SELECT 'default::User'::text AS "__type__", * FROM "public"."older"(("t0"."age" - 29)) AS "t1"
) AS "_rows")
) AS result
FROM "public"."User" AS "t0"
ORDER BY "t0"."name" ASC
