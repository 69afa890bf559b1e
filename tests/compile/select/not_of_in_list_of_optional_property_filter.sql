SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text
) AS result
FROM "public"."User" AS "t0"
WHERE (NOT ('zz' = ANY(array_remove(ARRAY["t0"."email", "t0"."name"], NULL))))
ORDER BY "t0"."name" ASC
