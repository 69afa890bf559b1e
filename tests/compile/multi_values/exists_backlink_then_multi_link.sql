SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text
) AS result
FROM "public"."User" AS "t0"
WHERE EXISTS((SELECT 1
FROM "public"."User" AS "t1"
WHERE (("t1"."best_friend_id" = "t0"."id") AND EXISTS((SELECT 1
FROM "public"."User.friends" AS "t2"
WHERE (("t2"."source" = "t1"."id") AND EXISTS((SELECT 1
FROM "public"."User" AS "t3"
WHERE (("t3"."id" = "t2"."target") AND ("t3"."score" IS NOT NULL))))))))))
ORDER BY "t0"."name" ASC
