UPDATE "public"."Item" AS "t0"
SET "nums" = CASE WHEN ((($1)::int2 IS NOT NULL) AND ("t0"."small" IS NOT NULL)) THEN ARRAY[($1)::int2, "t0"."small"] ELSE NULL END
WHERE ("t0"."name" = 'one')
RETURNING (
    'default::Item'::text,
    "t0"."id"::uuid
) AS result
