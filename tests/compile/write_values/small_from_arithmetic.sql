UPDATE "public"."Item" AS "t0"
SET "small" = ((("t0"."small")::int8 * 2) + ($1)::int2), "nums" = CASE WHEN (("t0"."nums" IS NOT NULL) AND (CASE WHEN (($1)::int2 IS NOT NULL) THEN ARRAY[($1)::int2] ELSE NULL END IS NOT NULL)) THEN ("t0"."nums" || CASE WHEN (($1)::int2 IS NOT NULL) THEN ARRAY[($1)::int2] ELSE NULL END) ELSE NULL END
WHERE ("t0"."name" = 'one')
RETURNING (
    'default::Item'::text,
    "t0"."id"::uuid
) AS result
