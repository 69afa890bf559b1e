SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text
) AS result
FROM "public"."User" AS "t0"
WHERE EXISTS((SELECT "r" FROM (
SELECT (
    'default::User'::text,
    "t2"."id"::uuid
) AS "r"
FROM "public"."User" AS "t1"
JOIN "public"."User.friends" AS "t3" ON "t3"."source" = "t1"."id"
JOIN "public"."User" AS "t2" ON "t2"."id" = "t3"."target"
WHERE ("t1"."id" = "t0"."id")
UNION ALL
SELECT (
    'default::User'::text,
    "t5"."id"::uuid
) AS "r"
FROM "public"."User" AS "t4"
JOIN "public"."User" AS "t5" ON "t4"."best_friend_id" = "t5"."id"
WHERE (("t4"."id" = "t0"."id") AND (NOT EXISTS((SELECT "t2"."id"
FROM "public"."User" AS "t1"
JOIN "public"."User.friends" AS "t3" ON "t3"."source" = "t1"."id"
JOIN "public"."User" AS "t2" ON "t2"."id" = "t3"."target"
WHERE ("t1"."id" = "t0"."id")))))
) AS "_u"))
ORDER BY "t0"."name" ASC
