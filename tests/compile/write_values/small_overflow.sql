UPDATE "public"."Item" AS "t0"
SET "small" = (("t0"."small")::int8 + 1)
WHERE ("t0"."name" = 'two')
RETURNING (
    'default::Item'::text,
    "t0"."id"::uuid
) AS result
