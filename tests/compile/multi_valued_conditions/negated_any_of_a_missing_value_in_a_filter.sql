SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text
) AS result
FROM "public"."User" AS "t0"
WHERE (NOT COALESCE(("t0"."age" > 20), FALSE))
ORDER BY "t0"."name" ASC
