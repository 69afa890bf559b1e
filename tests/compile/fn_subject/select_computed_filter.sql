SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    ("t0"."age" + 1)
) AS result
FROM "public"."adults"() AS "t0"
WHERE (("t0"."age" + 1) > 30)
