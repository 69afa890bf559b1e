SELECT (
    NULL::text,
    ROW(
    'default::Product'::text,
    "t0"."id"
    )::record,
    "t0"."__vector__" <=> ($1)::vector
) AS result
FROM "public"."Product" AS "t0"
WHERE ("t0"."active" AND ("t0"."price" < 10))
