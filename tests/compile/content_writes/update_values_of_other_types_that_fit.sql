UPDATE "public"."User" AS "t0"
SET "score" = "t0"."level", "email" = ("t0"."age")::text
WHERE ("t0"."name" = 'ann')
RETURNING (
    'default::User'::text,
    "t0"."id"::uuid
) AS result
