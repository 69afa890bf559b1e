SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    EXISTS((SELECT 1
FROM "public"."Post" AS "t1"
WHERE (("t1"."author_id" = "t0"."id") AND EXISTS((SELECT "t3"."id"
FROM "public"."Post" AS "t2"
JOIN "public"."Tagging" AS "t4" ON "t4"."post_id" = "t2"."id"
JOIN "public"."Tag" AS "t3" ON "t3"."id" = "t4"."tag_id"
WHERE ("t2"."id" = "t1"."id"))))))
) AS result
FROM "public"."User" AS "t0"
ORDER BY "t0"."name" ASC
