SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    (1 + 2)
) AS result
FROM "public"."User" AS "t0"
WHERE ("t0"."name" = 'bob')
