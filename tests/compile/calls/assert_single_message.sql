SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    "_zorva"."assert_single"(ARRAY(SELECT "t1"."name" FROM "public"."User" AS "t1"
WHERE ("t1"."id" = "t0"."best_friend_id")), 'b')
) AS result
FROM "public"."User" AS "t0"
ORDER BY "t0"."name" ASC
