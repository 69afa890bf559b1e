WITH "__global__default::first_name" AS (
SELECT 'ann' AS "value"
)
SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text
) AS result
FROM "public"."User" AS "t0"
WHERE (("t0"."name" = (SELECT "value" FROM "__global__default::first_name")) OR (("t0"."name" || '') = (SELECT "value" FROM "__global__default::first_name")))
