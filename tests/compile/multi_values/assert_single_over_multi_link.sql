SELECT (
    'default::Post'::text,
    "t0"."id"::uuid,
    "t0"."title"::text,
    "_zorva"."assert_single"(ARRAY(SELECT "t2"."name" FROM "public"."Post" AS "t1"
JOIN "public"."Tagging" AS "t3" ON "t3"."post_id" = "t1"."id"
JOIN "public"."Tag" AS "t2" ON "t2"."id" = "t3"."tag_id"
WHERE ("t1"."id" = "t0"."id")))
) AS result
FROM "public"."Post" AS "t0"
WHERE ("t0"."title" = 'News')
