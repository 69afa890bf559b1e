UPDATE "public"."Comment" AS "t0"
SET "body" = 'x'
WHERE TRUE
RETURNING (
    'default::Comment'::text,
    "t0"."id"::uuid
) AS result
