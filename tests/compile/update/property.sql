UPDATE "public"."User" AS "t0"
SET "age" = 3
WHERE ("t0"."name" = 'a')
RETURNING (
    'default::User'::text,
    "t0"."id"::uuid
) AS result
