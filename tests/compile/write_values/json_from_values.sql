UPDATE "public"."Item" AS "t0"
SET "doc" = to_jsonb(jsonb_build_object('a', 1, 'b', "t0"."name", 'c', ARRAY["t0"."small", 2]))
WHERE ("t0"."name" = 'one')
RETURNING (
    'default::Item'::text,
    "t0"."id"::uuid
) AS result
