SELECT (
    'default::User'::text,
    "t0"."id"::uuid
) AS result
FROM "public"."User" AS "t0"
WHERE ("t0"."name" = 'cy')
