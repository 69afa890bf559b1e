SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    TRUE
) AS result
FROM "public"."User" AS "t0"
