SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    (NOT EXISTS((SELECT "t2"."id"
FROM "public"."User" AS "t1"
JOIN "public"."User" AS "t2" ON "t1"."best_friend_id" = "t2"."id"
WHERE (("t1"."id" = "t0"."id") AND (NOT (NOT EXISTS((SELECT "t4"."id"
FROM "public"."User" AS "t3"
JOIN "public"."User.friends" AS "t5" ON "t5"."source" = "t3"."id"
JOIN "public"."User" AS "t4" ON "t4"."id" = "t5"."target"
WHERE (("t3"."id" = "t2"."id") AND (NOT ("t4"."name" = 'ann')))))))))))
) AS result
FROM "public"."User" AS "t0"
ORDER BY "t0"."name" ASC
