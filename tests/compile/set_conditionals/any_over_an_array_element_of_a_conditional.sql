SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text
) AS result
FROM "public"."User" AS "t0"
WHERE COALESCE(_zorva.array_subscript(ARRAY[TRUE], (0)::bigint), FALSE)
ORDER BY "t0"."name" ASC
