SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text
) AS result
FROM "public"."User" AS "t0"
WHERE EXISTS((SELECT 1
FROM "public"."Post" AS "t1"
WHERE (("t1"."author_id" = "t0"."id") AND EXISTS((SELECT 1
FROM "public"."Tagging" AS "t2"
WHERE (("t2"."post_id" = "t1"."id") AND EXISTS((SELECT 1
FROM "public"."Tag" AS "t3"
WHERE (("t3"."id" = "t2"."tag_id") AND ('blue' = "t3"."name"))))))))))
ORDER BY "t0"."name" ASC
