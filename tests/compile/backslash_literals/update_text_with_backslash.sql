UPDATE "public"."Note" AS "t0"
SET "body" = E'x\\y'
WHERE ("t0"."code" = '501')
RETURNING (
    'default::Note'::text,
    "t0"."id"::uuid
) AS result
