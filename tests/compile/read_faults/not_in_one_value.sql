SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text
) AS result
FROM "public"."User" AS "t0"
WHERE ("t0"."id" <> ALL(array_remove(ARRAY[($1)::uuid], NULL)))
