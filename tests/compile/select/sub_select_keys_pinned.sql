SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    (SELECT "t1"."id"
FROM "public"."User" AS "t1"
WHERE ("t1"."email" = 'bob@x'))
) AS result
FROM "public"."User" AS "t0"
ORDER BY "t0"."name" ASC
