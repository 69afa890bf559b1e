SELECT (
    'default::Comment'::text,
    "t0"."id"::uuid,
    "t0"."body"::text
) AS result
FROM "public"."Comment" AS "t0"
WHERE EXISTS((SELECT 1
FROM "public"."Comment" AS "t1"
JOIN "public"."Post" AS "t2" ON "t1"."post_id" = "t2"."id"
JOIN "public"."Tagging" AS "t4" ON "t4"."post_id" = "t2"."id"
JOIN "public"."Tag" AS "t3" ON "t3"."id" = "t4"."tag_id"
WHERE (("t1"."id" = "t0"."id") AND (strpos("t3"."name", 'lu') != 0))))
ORDER BY "t0"."body" ASC
