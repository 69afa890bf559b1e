SELECT (
    'default::Tag'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    (SELECT count("t2"."name")
FROM "public"."User" AS "t1"
JOIN "public"."User" AS "t2" ON "t1"."best_friend_id" = "t2"."id")
) AS result
FROM "public"."Tag" AS "t0"
WHERE ("t0"."name" = 'blue')
