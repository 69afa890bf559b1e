SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    ARRAY(SELECT "r" FROM (
SELECT (
    'default::User'::text,
    "t2"."id"::uuid,
    "t2"."name"::text
) AS "r"
FROM "public"."User" AS "t1"
JOIN "public"."User.friends" AS "t3" ON "t3"."source" = "t1"."id"
JOIN "public"."User" AS "t2" ON "t2"."id" = "t3"."target"
WHERE ("t1"."id" = "t0"."id")
UNION ALL
SELECT (
    'default::User'::text,
    "t5"."id"::uuid,
    "t5"."name"::text
) AS "r"
FROM "public"."User" AS "t4"
JOIN "public"."User.friends" AS "t6" ON "t6"."source" = "t4"."id"
JOIN "public"."User" AS "t5" ON "t5"."id" = "t6"."target"
WHERE (("t4"."id" = "t0"."best_friend_id") AND (NOT EXISTS((SELECT "t2"."id"
FROM "public"."User" AS "t1"
JOIN "public"."User.friends" AS "t3" ON "t3"."source" = "t1"."id"
JOIN "public"."User" AS "t2" ON "t2"."id" = "t3"."target"
WHERE ("t1"."id" = "t0"."id")))))
UNION ALL
SELECT (
    'default::User'::text,
    "t8"."id"::uuid,
    "t8"."name"::text
) AS "r"
FROM "public"."User" AS "t7"
JOIN "public"."User" AS "t8" ON "t7"."best_friend_id" = "t8"."id"
WHERE ((("t7"."id" = "t0"."id") AND (NOT EXISTS((SELECT "t2"."id"
FROM "public"."User" AS "t1"
JOIN "public"."User.friends" AS "t3" ON "t3"."source" = "t1"."id"
JOIN "public"."User" AS "t2" ON "t2"."id" = "t3"."target"
WHERE ("t1"."id" = "t0"."id"))))) AND (NOT EXISTS((SELECT "t5"."id"
FROM "public"."User" AS "t4"
JOIN "public"."User.friends" AS "t6" ON "t6"."source" = "t4"."id"
JOIN "public"."User" AS "t5" ON "t5"."id" = "t6"."target"
WHERE (("t4"."id" = "t0"."best_friend_id") AND (NOT EXISTS((SELECT "t2"."id"
FROM "public"."User" AS "t1"
JOIN "public"."User.friends" AS "t3" ON "t3"."source" = "t1"."id"
JOIN "public"."User" AS "t2" ON "t2"."id" = "t3"."target"
WHERE ("t1"."id" = "t0"."id")))))))))
) AS "_u")
) AS result
FROM "public"."User" AS "t0"
ORDER BY "t0"."name" ASC
