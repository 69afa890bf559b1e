SELECT (
    'default::Post'::text,
    "t0"."id"::uuid,
    "t0"."title"::text
) AS result
FROM "public"."Post" AS "t0"
WHERE (NOT EXISTS((SELECT 1
FROM "public"."User.friends" AS "t1"
WHERE (("t1"."source" = "t0"."author_id") AND EXISTS((SELECT 1
FROM "public"."User" AS "t2"
WHERE (("t2"."id" = "t1"."target") AND ("t2"."score" = (2.5::float8)))))))))
ORDER BY "t0"."title" ASC
