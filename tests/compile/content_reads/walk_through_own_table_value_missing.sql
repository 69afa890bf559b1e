SELECT (
    'default::Comment'::text,
    "t0"."id"::uuid,
    "t0"."title"::text
) AS result
FROM "public"."Comment" AS "t0"
WHERE EXISTS((SELECT 1
FROM "public"."Tagging" AS "t1"
WHERE (("t1"."post_id" = "t0"."post_id") AND EXISTS((SELECT 1
FROM "public"."Tag" AS "t2"
WHERE (("t2"."id" = "t1"."tag_id") AND ("t2"."name" = ($1)::text)))))))
ORDER BY "t0"."title" ASC
