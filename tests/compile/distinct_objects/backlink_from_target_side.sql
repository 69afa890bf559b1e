SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    (SELECT count(DISTINCT "t3"."id")
FROM "public"."Comment" AS "t2"
JOIN "public"."Post" AS "t3" ON "t2"."post_id" = "t3"."id"
WHERE ("t2"."author_id" = "t0"."id"))
) AS result
FROM "public"."User" AS "t0"
ORDER BY "t0"."name" ASC
