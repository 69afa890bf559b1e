UPDATE "public"."Item" AS "t0"
SET "nums" = ($1)::int8[], "days" = ($2)::date[], "refs" = ($3)::uuid[], "tags" = CASE WHEN ("t0"."tags" IS NOT NULL) THEN ("t0"."tags" || ARRAY['z']) ELSE NULL END
WHERE ("t0"."name" = 'two')
RETURNING (
    'default::Item'::text,
    "t0"."id"::uuid
) AS result
