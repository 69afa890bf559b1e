DELETE FROM "public"."User" AS "t0"
WHERE ("t0"."name" = $1)
RETURNING (
    'default::User'::text,
    "t0"."id"::uuid
) AS result
