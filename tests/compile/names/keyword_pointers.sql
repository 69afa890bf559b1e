SELECT (
    'default::Order'::text,
    "t0"."id"::uuid,
    "t0"."order"::text,
    "t0"."limit"::int8,
    "t0"."Select"::text,
    "t0"."first"::text,
    "t0"."group"::int8
) AS result
FROM "public"."Order" AS "t0"
WHERE ("t0"."group" = 10)
ORDER BY "t0"."order" ASC
