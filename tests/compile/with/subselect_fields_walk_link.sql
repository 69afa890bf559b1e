SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    (SELECT "t4"."name"
FROM "public"."User" AS "t1"
JOIN "public"."User.friends" AS "t3" ON "t3"."source" = "t1"."id"
JOIN "public"."User" AS "t2" ON "t2"."id" = "t3"."target"
JOIN "public"."User" AS "t4" ON "t2"."best_friend_id" = "t4"."id"
WHERE (("t1"."id" = "t0"."id") AND ("t2"."age" < 18))
LIMIT 1)
) AS result
FROM "public"."User" AS "t0"
WHERE ("t0"."name" = 'ann')
