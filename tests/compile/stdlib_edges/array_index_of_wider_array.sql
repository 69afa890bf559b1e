SELECT (
    'default::Sample'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    "_zorva"."array_index_of"("t0"."nums", (20)::int8),
    "_zorva"."array_index_of"((ARRAY[(1)::int8, (2)::int8])::int8[], (2)::int8)
) AS result
FROM "public"."Sample" AS "t0"
ORDER BY "t0"."name" ASC
