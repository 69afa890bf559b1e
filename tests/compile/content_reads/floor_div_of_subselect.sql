SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    ((floor((((SELECT "t1"."age"
FROM "public"."User" AS "t1"
WHERE ("t1"."id" = "t0"."best_friend_id")))::int8)::numeric(39,20) / (2)))::int8 % 7)
) AS result
FROM "public"."User" AS "t0"
WHERE ("t0"."best_friend_id" IS NOT NULL)
ORDER BY "t0"."name" ASC
