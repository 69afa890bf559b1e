SELECT (
    'default::User'::text,
    "t4"."id"::uuid,
    "t4"."name"::text
) AS result
FROM "public"."User" AS "t0"
JOIN LATERAL (
SELECT "t2".* FROM "public"."User" AS "t1"
JOIN "public"."User.friends" AS "t3" ON "t3"."source" = "t1"."id"
JOIN "public"."User" AS "t2" ON "t2"."id" = "t3"."target"
WHERE ("t1"."id" = "t0"."id")
ORDER BY "t2"."name" ASC
LIMIT 1
) AS "t4" ON TRUE
