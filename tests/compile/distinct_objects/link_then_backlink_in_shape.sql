SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    (SELECT count(DISTINCT "t4"."id")
FROM "public"."User" AS "t1"
JOIN "public"."User.friends" AS "t3" ON "t3"."source" = "t1"."id"
JOIN "public"."User" AS "t2" ON "t2"."id" = "t3"."target"
JOIN "public"."Comment" AS "t4" ON "t4"."author_id" = "t2"."id"
WHERE ("t1"."id" = "t0"."id"))
) AS result
FROM "public"."User" AS "t0"
ORDER BY "t0"."name" ASC
