SELECT (
    'default::Order'::text,
    "t0"."id"::uuid,
    "t0"."order"::text,
    "t0"."näme"::text,
    "t0"."with space"::text
) AS result
FROM "public"."Order" AS "t0"
WHERE ("t0"."with space" IS NOT NULL)
ORDER BY "t0"."näme" DESC NULLS LAST
