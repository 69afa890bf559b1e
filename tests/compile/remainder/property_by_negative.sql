SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    ("t0"."age" % (-7))
) AS result
FROM "public"."User" AS "t0"
ORDER BY "t0"."name" ASC
