SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    (SELECT "r" FROM (
SELECT (
    'default::User'::text,
    "t2"."id"::uuid,
    "t2"."name"::text
) AS "r"
FROM "public"."User" AS "t1"
JOIN "public"."User" AS "t2" ON "t1"."best_friend_id" = "t2"."id"
WHERE (("t1"."id" = "t0"."id") AND "t0"."active")
UNION ALL
SELECT (
    'default::User'::text,
    "t4"."id"::uuid,
    "t4"."name"::text
) AS "r"
FROM "public"."User" AS "t3"
JOIN "public"."User" AS "t4" ON "t3"."best_friend_id" = "t4"."id"
WHERE (("t3"."id" = "t0"."best_friend_id") AND (NOT "t0"."active"))
) AS "_u")
) AS result
FROM "public"."User" AS "t0"
ORDER BY "t0"."name" ASC
