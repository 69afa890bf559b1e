SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    ARRAY(SELECT (
    'default::User'::text,
    "t1"."id"::uuid,
    "t1"."name"::text
) FROM "public"."adults"() AS "t1")
) AS result
FROM "public"."User" AS "t0"
WHERE ("t0"."name" = 'cy')
