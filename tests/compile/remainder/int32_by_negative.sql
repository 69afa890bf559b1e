SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    ("t0"."level" % (-2))
) AS result
FROM "public"."User" AS "t0"
ORDER BY "t0"."name" ASC
