UPDATE "public"."Item" AS "t0"
SET "code" = ("t0"."code" || 'xxxxx')
WHERE ("t0"."name" = 'one')
RETURNING (
    'default::Item'::text,
    "t0"."id"::uuid
) AS result
