WITH
"w__u0" AS (
UPDATE "public"."Post" AS "t0"
SET "author_id" = (SELECT "t1"."id"
FROM "public"."User" AS "t1"
WHERE ("t1"."name" = 'eve')
LIMIT 1)
WHERE ("t0"."title" = 'Ok')
RETURNING "id", "title", "created", "author_id"
),
"w__u1" AS (
UPDATE "public"."Comment" AS "t0"
SET "author_id" = (SELECT "t1"."id"
FROM "public"."User" AS "t1"
WHERE ("t1"."name" = 'eve')
LIMIT 1)
WHERE ("t0"."title" = 'Ok')
RETURNING "id", "title", "created", "author_id"
),
"w" AS (
SELECT 'default::Post'::text AS "__type__", "id", "title", "created", "author_id" FROM "w__u0"
UNION ALL
SELECT 'default::Comment'::text AS "__type__", "id", "title", "created", "author_id" FROM "w__u1"
)
SELECT (
    "t2"."__type__",
    "t2"."id"::uuid,
    "t2"."title"::text,
    "t3"."name",
    (SELECT "t6"."name"
FROM (SELECT (t2).*) AS "t4"
JOIN "public"."User" AS "t5" ON "t4"."author_id" = "t5"."id"
JOIN "public"."User" AS "t6" ON "t5"."best_friend_id" = "t6"."id"
WHERE ("t4"."id" = "t2"."id"))
) AS result
FROM "w" AS "t2"
LEFT JOIN "public"."User" AS "t3" ON ("t3"."id" = "t2"."author_id")
