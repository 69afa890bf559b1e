SELECT (
    'default::Post'::text,
    "t0"."id"::uuid,
    "t0"."title"::text,
    (SELECT count(DISTINCT "t1"."author_id")
FROM "public"."Comment" AS "t1")
) AS result
FROM "public"."Post" AS "t0"
ORDER BY "t0"."title" ASC
