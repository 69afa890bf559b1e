SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    ('ann@x' = ANY(array_remove(ARRAY["t0"."email", "t0"."name"], NULL)))
) AS result
FROM "public"."User" AS "t0"
ORDER BY "t0"."name" ASC
