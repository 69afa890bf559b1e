SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    COALESCE(("t0"."age" > 20), TRUE),
    COALESCE(("t0"."age" > 20), FALSE)
) AS result
FROM "public"."User" AS "t0"
ORDER BY "t0"."name" ASC
