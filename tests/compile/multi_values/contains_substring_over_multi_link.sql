SELECT (
    'default::Post'::text,
    "t0"."id"::uuid,
    "t0"."title"::text
) AS result
FROM "public"."Post" AS "t0"
WHERE EXISTS((SELECT 1
FROM "public"."Post" AS "t1"
JOIN "public"."Tagging" AS "t3" ON "t3"."post_id" = "t1"."id"
JOIN "public"."Tag" AS "t2" ON "t2"."id" = "t3"."tag_id"
WHERE (("t1"."id" = "t0"."id") AND (strpos("t2"."name", 'ee') != 0))))
ORDER BY "t0"."title" ASC
