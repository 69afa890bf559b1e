SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    floor((power("t0"."age", 2)) / (7))
) AS result
FROM "public"."User" AS "t0"
WHERE ("t0"."name" = 'ann')
