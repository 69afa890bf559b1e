SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text
) AS result
FROM "public"."User" AS "t0"
WHERE ("t0"."age" = ANY(ARRAY[2, 30]::int8[]))
ORDER BY "t0"."name" ASC
