UPDATE "public"."Order" AS "t0"
SET "limit" = ("t0"."limit" + 1), "first" = ("t0"."first" || '!'), "with space" = 'w2'
WHERE ("t0"."order" = 'b')
RETURNING (
    'default::Order'::text,
    "t0"."id"::uuid
) AS result
