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
    "t6"."id"::uuid,
    "t6"."name"::text
) AS "r"
FROM "public"."User" AS "t4"
JOIN "public"."User" AS "t5" ON "t4"."best_friend_id" = "t5"."id"
JOIN "public"."User.friends" AS "t7" ON "t7"."source" = "t5"."id"
JOIN "public"."User" AS "t6" ON "t6"."id" = "t7"."target"
WHERE (("t4"."id" = "t0"."id") AND (NOT EXISTS((SELECT "t2"."id"
FROM "public"."User" AS "t1"
JOIN "public"."User.friends" AS "t3" ON "t3"."source" = "t1"."id"
JOIN "public"."User" AS "t2" ON "t2"."id" = "t3"."target"
WHERE ("t1"."id" = "t0"."id")))))
UNION ALL
SELECT (
    'default::User'::text,
    "t9"."id"::uuid,
    "t9"."name"::text
) AS "r"
FROM "public"."User" AS "t8"
JOIN "public"."User" AS "t9" ON "t8"."best_friend_id" = "t9"."id"
WHERE ((("t8"."id" = "t0"."id") AND (NOT EXISTS((SELECT "t2"."id"
FROM "public"."User" AS "t1"
JOIN "public"."User.friends" AS "t3" ON "t3"."source" = "t1"."id"
JOIN "public"."User" AS "t2" ON "t2"."id" = "t3"."target"
WHERE ("t1"."id" = "t0"."id"))))) AND (NOT EXISTS((SELECT "t6"."id"
FROM "public"."User" AS "t4"
JOIN "public"."User" AS "t5" ON "t4"."best_friend_id" = "t5"."id"
JOIN "public"."User.friends" AS "t7" ON "t7"."source" = "t5"."id"
JOIN "public"."User" AS "t6" ON "t6"."id" = "t7"."target"
WHERE (("t4"."id" = "t0"."id") AND (NOT EXISTS((SELECT "t2"."id"
FROM "public"."User" AS "t1"
JOIN "public"."User.friends" AS "t3" ON "t3"."source" = "t1"."id"
JOIN "public"."User" AS "t2" ON "t2"."id" = "t3"."target"
WHERE ("t1"."id" = "t0"."id")))))))))
) AS "_u")
) AS result
FROM "public"."User" AS "t0"
ORDER BY "t0"."name" ASC
