DELETE FROM "public"."Post" AS "t0"
WHERE ("t0"."title" = 'Hello')
RETURNING (
    'default::Post'::text,
    "t0"."id"::uuid
) AS result
