SELECT (
    "t0"."id"::uuid,
    "t0"."name"::text,
    ARRAY(SELECT "name" FROM (
    SELECT 'default::User'::text AS "__type__", * FROM "public"."older"(("t0"."age" - 1)) AS "t1"
) AS "_rows")
) AS result
FROM "public"."User" AS "t0"
WHERE ("t0"."name" = 'ann')
