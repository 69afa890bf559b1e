SELECT (
    'default::Post'::text,
    "t0"."id"::uuid,
    "t0"."title"::text,
    ARRAY(SELECT "r" FROM (
SELECT (
    'default::User'::text,
    "t2"."id"::uuid,
    "t2"."name"::text
) AS "r"
FROM "public"."Post" AS "t1"
JOIN "public"."User" AS "t2" ON "t1"."author_id" = "t2"."id"
WHERE ("t1"."id" = "t0"."id")
UNION ALL
SELECT (
    'default::User'::text,
    "t4"."id"::uuid,
    "t4"."name"::text
) AS "r"
FROM "public"."Post" AS "t3"
JOIN "public"."User" AS "t4" ON "t3"."author_id" = "t4"."id"
WHERE ("t3"."id" = "t0"."id")
) AS "_u")
) AS result
FROM "public"."Post" AS "t0"
WHERE ("t0"."title" = 'News')
