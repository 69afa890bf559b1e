SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    'default::User'::text,
    "t0"."name"::text
) AS result
FROM "public"."User" AS "t0"
ORDER BY "t0"."name" ASC
