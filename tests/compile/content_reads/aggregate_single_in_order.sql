SELECT (
    'default::Post'::text,
    "t0"."id"::uuid,
    "t0"."title"::text
) AS result
FROM "public"."Post" AS "t0"
ORDER BY (SELECT min("t1"."name")
FROM "public"."User" AS "t1"
WHERE ("t1"."id" = "t0"."author_id")) ASC NULLS LAST, "t0"."title" ASC
