SELECT (
    'default::User'::text,
    "t0"."id"::uuid
) AS result
FROM "public"."adults"() AS "t0"
