SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    (SELECT count(DISTINCT "t2"."post_id")
FROM "public"."Comment" AS "t2"
WHERE ("t2"."author_id" = "t0"."id"))
) AS result
FROM "public"."User" AS "t0"
ORDER BY "t0"."name" ASC
