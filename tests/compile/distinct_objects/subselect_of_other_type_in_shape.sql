SELECT (
    'default::Post'::text,
    "t0"."id"::uuid,
    "t0"."title"::text,
    (SELECT count(DISTINCT "t2"."id")
FROM "public"."Comment" AS "t1"
JOIN "public"."User" AS "t2" ON "t1"."author_id" = "t2"."id")
) AS result
FROM "public"."Post" AS "t0"
ORDER BY "t0"."title" ASC
