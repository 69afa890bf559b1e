SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text
) AS result
FROM "public"."User" AS "t0"
WHERE EXISTS((SELECT 1
FROM "public"."User" AS "t1"
WHERE (("t1"."best_friend_id" = "t0"."id") AND EXISTS((SELECT "t3"."score"
FROM "public"."User" AS "t2"
JOIN "public"."User.friends" AS "t4" ON "t4"."source" = "t2"."id"
JOIN "public"."User" AS "t3" ON "t3"."id" = "t4"."target"
WHERE (("t2"."id" = "t1"."id") AND ("t3"."score" IS NOT NULL)))))))
ORDER BY "t0"."name" ASC
