DELETE FROM "public"."Comment" AS "t0"
WHERE TRUE
RETURNING (
    'default::Comment'::text,
    "t0"."id"::uuid
) AS result
