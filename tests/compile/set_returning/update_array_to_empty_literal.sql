UPDATE "public"."Item" AS "t0"
SET "xs" = (ARRAY[]::text[])::int8[]
WHERE ("t0"."name" = 'a')
RETURNING (
    'default::Item'::text,
    "t0"."id"::uuid
) AS result
