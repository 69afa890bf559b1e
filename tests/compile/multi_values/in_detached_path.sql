SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text
) AS result
FROM "public"."User" AS "t0"
WHERE ("t0"."name" = ANY(ARRAY(SELECT "t2"."name" FROM "public"."User" AS "t1"
JOIN "public"."User" AS "t2" ON "t1"."best_friend_id" = "t2"."id")))
ORDER BY "t0"."name" ASC
