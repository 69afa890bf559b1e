SELECT (
    'default::Post'::text,
    "t0"."id"::uuid,
    "t0"."title"::text,
    (SELECT count(DISTINCT "t2"."author_id")
FROM "public"."Comment" AS "t2"
WHERE ("t2"."post_id" = "t0"."id"))
) AS result
FROM "public"."Post" AS "t0"
ORDER BY "t0"."title" ASC
