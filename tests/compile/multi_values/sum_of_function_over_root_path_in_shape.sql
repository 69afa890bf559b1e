SELECT (
    'default::Tag'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    coalesce((SELECT sum(length("t2"."name")::int8)::int8
FROM "public"."User" AS "t1"
JOIN "public"."User.friends" AS "t3" ON "t3"."source" = "t1"."id"
JOIN "public"."User" AS "t2" ON "t2"."id" = "t3"."target"), (0))
) AS result
FROM "public"."Tag" AS "t0"
WHERE ("t0"."name" = 'red')
