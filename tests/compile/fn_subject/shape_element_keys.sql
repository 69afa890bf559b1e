SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    ARRAY(SELECT (
    'default::User'::text,
    "t1"."id"::uuid
) FROM "public"."older"(29) AS "t1")
) AS result
FROM "public"."User" AS "t0"
WHERE ("t0"."name" = 'bob')
