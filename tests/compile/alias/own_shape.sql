SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    "t0"."email"::text
) AS result
FROM "public"."User" AS "t0"
WHERE ("t0"."age" >= 0)
ORDER BY "t0"."name" ASC
LIMIT 10
