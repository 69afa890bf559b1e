DELETE FROM "public"."Post" AS "t0"
RETURNING (
    'default::Post'::text,
    "t0"."id"::uuid
) AS result
