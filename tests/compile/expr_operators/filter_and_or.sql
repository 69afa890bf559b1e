SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text
) AS result
FROM "public"."User" AS "t0"
WHERE (("t0"."age" > 10) OR ("t0"."email" LIKE 'bob%'))
ORDER BY "t0"."name" ASC
