UPDATE "public"."Item" AS "t0"
SET "doc" = to_jsonb(CASE WHEN ("t0"."small" IS NOT NULL) THEN jsonb_build_object('a', 1, 'b', "t0"."name", 'c', CASE WHEN ("t0"."small" IS NOT NULL) THEN ARRAY["t0"."small", 2] ELSE NULL END) ELSE NULL END)
WHERE ("t0"."name" = 'one')
RETURNING (
    'default::Item'::text,
    "t0"."id"::uuid
) AS result
