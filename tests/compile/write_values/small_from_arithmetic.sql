UPDATE "public"."Item" AS "t0"
SET "small" = ((("t0"."small")::int8 * 2) + ($1)::int2), "nums" = ("t0"."nums" || ARRAY[($1)::int2])
WHERE ("t0"."name" = 'one')
RETURNING ROW(
    "t0"."id"::uuid
) AS result
