SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    ("t0"."name" || '!'),
    (SELECT (
    'default::User'::text,
    "t5"."id"::uuid,
    "t5"."name"::text
)
FROM "public"."User" AS "t1"
JOIN LATERAL (
SELECT "t3".* FROM "public"."User" AS "t2"
JOIN "public"."User.friends" AS "t4" ON "t4"."source" = "t2"."id"
JOIN "public"."User" AS "t3" ON "t3"."id" = "t4"."target"
WHERE ("t2"."id" = "t1"."id")
ORDER BY "t3"."name" ASC
LIMIT 1
) AS "t5" ON TRUE
WHERE ("t1"."id" = "t0"."id"))
) AS result
FROM "public"."User" AS "t0"
WHERE ("t0"."name" = 'ann')
