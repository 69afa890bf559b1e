SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    ((-100) % "t0"."age")
) AS result
FROM "public"."User" AS "t0"
ORDER BY "t0"."name" ASC
