SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text
) AS result
FROM "public"."User" AS "t0"
WHERE ("t0"."name" <> ALL(array_remove(ARRAY[($1)::text], NULL)))
ORDER BY "t0"."name" ASC
