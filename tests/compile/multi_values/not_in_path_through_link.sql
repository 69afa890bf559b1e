SELECT (
    'default::Post'::text,
    "t0"."id"::uuid,
    "t0"."title"::text
) AS result
FROM "public"."Post" AS "t0"
WHERE EXISTS((SELECT 1
FROM "public"."User" AS "t1"
WHERE (("t1"."id" = "t0"."author_id") AND (NOT EXISTS((SELECT 1
FROM "public"."User.friends" AS "t2"
WHERE (("t2"."source" = "t1"."id") AND EXISTS((SELECT 1
FROM "public"."User" AS "t3"
WHERE (("t3"."id" = "t2"."target") AND (30 = "t3"."age")))))))))))
ORDER BY "t0"."title" ASC
