SELECT (
    'default::Item'::text,
    "t0"."id"::uuid,
    "t0"."name"::text
) AS result
FROM "public"."Item" AS "t0"
WHERE ("t0"."xs" <> (ARRAY[1, 2])::int8[])
ORDER BY "t0"."name" ASC
