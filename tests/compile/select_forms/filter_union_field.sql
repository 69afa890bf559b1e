SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text
) AS result
FROM "public"."User" AS "t0"
WHERE ('cy' = ANY((ARRAY(SELECT "t2"."name" FROM "public"."User" AS "t1"
JOIN "public"."User.friends" AS "t3" ON "t3"."source" = "t1"."id"
JOIN "public"."User" AS "t2" ON "t2"."id" = "t3"."target"
WHERE (("t1"."id" = "t0"."id") AND ("t2"."name" IS NOT NULL))) || ARRAY(SELECT "t5"."name" FROM "public"."User" AS "t4"
JOIN "public"."User" AS "t5" ON "t4"."best_friend_id" = "t5"."id"
WHERE (("t4"."id" = "t0"."id") AND ("t5"."name" IS NOT NULL))))))
ORDER BY "t0"."name" ASC
