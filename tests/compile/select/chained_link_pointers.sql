SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    (SELECT (
    'default::User'::text,
    "t2"."id"::uuid,
    "t2"."name"::text
)
FROM "public"."User" AS "t1"
JOIN "public"."User" AS "t2" ON "t1"."best_friend_id" = "t2"."id"
WHERE ("t1"."id" = "t0"."id")),
    ARRAY(SELECT (
    'default::User'::text,
    "t6"."id"::uuid,
    "t6"."name"::text
) FROM "public"."User" AS "t3"
JOIN "public"."User.friends" AS "t5" ON "t5"."source" = "t3"."id"
JOIN "public"."User" AS "t4" ON "t4"."id" = "t5"."target"
JOIN "public"."User" AS "t6" ON "t4"."best_friend_id" = "t6"."id"
WHERE ("t3"."id" = "t0"."id"))
) AS result
FROM "public"."User" AS "t0"
ORDER BY "t0"."name" ASC
