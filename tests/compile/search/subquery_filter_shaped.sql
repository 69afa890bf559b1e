SELECT (
    NULL::text,
    ROW(
    'default::Product'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    "t0"."price"::int8
    )::record,
    "t0"."__vector__" <=> ($1)::vector
) AS result
FROM "public"."Product" AS "t0"
WHERE ("t0"."active" AND ("t0"."price" < 10))
ORDER BY ("t0"."__vector__" <=> ($1)::vector) + 0 ASC
