SELECT (
    'default::User'::text,
    "t1"."id"::uuid,
    "t1"."name"::text
) AS result
FROM "public"."User" AS "t0"
JOIN "public"."User.friends" AS "t2" ON "t2"."source" = "t0"."id"
JOIN "public"."User" AS "t1" ON "t1"."id" = "t2"."target"
ORDER BY "t1"."name" DESC
OFFSET 1
LIMIT 1
