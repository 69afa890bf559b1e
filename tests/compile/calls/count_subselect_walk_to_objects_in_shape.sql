SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    (SELECT count("t4"."id")
FROM "public"."User" AS "t1"
JOIN "public"."User.friends" AS "t3" ON "t3"."source" = "t1"."id"
JOIN "public"."User" AS "t2" ON "t2"."id" = "t3"."target"
JOIN "public"."User" AS "t4" ON "t2"."best_friend_id" = "t4"."id"
WHERE (("t1"."id" = "t0"."id") AND ("t2"."name" <> 'x'))),
    (SELECT count("t6"."id")
FROM "public"."User" AS "t5"
JOIN "public"."User" AS "t6" ON "t5"."best_friend_id" = "t6"."id"
WHERE ("t5"."age" > 1))
) AS result
FROM "public"."User" AS "t0"
ORDER BY "t0"."name" ASC
