UPDATE "public"."Item" AS "t0"
SET "small" = (("t0"."small")::int8 + 1)
WHERE ("t0"."name" = 'two')
RETURNING ROW(
    "t0"."id"::uuid
) AS result
