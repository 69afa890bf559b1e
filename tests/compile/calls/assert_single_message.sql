SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    "_zorva"."assert_single"(ARRAY(SELECT "t2"."name" FROM "public"."User" AS "t1"
JOIN "public"."User" AS "t2" ON "t1"."best_friend_id" = "t2"."id"
WHERE ("t1"."id" = "t0"."id")), 'b')
) AS result
FROM "public"."User" AS "t0"
ORDER BY "t0"."name" ASC
