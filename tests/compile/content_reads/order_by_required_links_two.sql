SELECT (
    'default::Comment'::text,
    "t0"."id"::uuid,
    "t0"."body"::text
) AS result
FROM "public"."Comment" AS "t0"
JOIN "public"."Post" AS "t1" ON ("t1"."id" = "t0"."post_id")
JOIN "public"."User" AS "t2" ON ("t2"."id" = "t0"."author_id")
ORDER BY "t1"."title" ASC, "t2"."name" DESC, "t0"."body" ASC
