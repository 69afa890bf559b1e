UPDATE "public"."User" AS "t0"
SET "age" = ("t0"."age" + 1), "email" = NULL
WHERE ("t0"."age" < 10)
RETURNING (
    'default::User'::text,
    "t0"."id"::uuid
) AS result
