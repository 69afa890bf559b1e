SELECT (
    NULL::text,
    ROW(
    'default::Product'::text,
    "t0"."id"::uuid,
    "t0"."name"::text
    )::record,
    "t0"."__vector__" <=> ((($1)::int8[])::float8[])::vector
) AS result
FROM "public"."Product" AS "t0"
ORDER BY "t0"."__vector__" <=> ((($1)::int8[])::float8[])::vector ASC
LIMIT 1
