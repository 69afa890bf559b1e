SELECT (
    'default::Post'::text,
    "t0"."id"::uuid,
    "t0"."title"::text
) AS result
FROM "public"."Post" AS "t0"
WHERE EXISTS((SELECT 1
FROM "public"."User" AS "t1"
WHERE (("t1"."id" = "t0"."author_id") AND EXISTS((SELECT 1
FROM "public"."Comment" AS "t2"
WHERE (("t2"."author_id" = "t1"."id") AND ("t2"."body" > 'o')))))))
ORDER BY "t0"."title" ASC
