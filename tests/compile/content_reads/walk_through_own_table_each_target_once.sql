SELECT (
    'default::Comment'::text,
    "t0"."id"::uuid,
    "t0"."title"::text,
    (
        'default::Post'::text,
        "t1"."id"::uuid,
        "t1"."title"::text
    )
) AS result
FROM "public"."Comment" AS "t0"
JOIN "public"."Post" AS "t1" ON ("t1"."id" = "t0"."post_id")
WHERE EXISTS((SELECT 1
FROM "public"."Tagging" AS "t2"
WHERE (("t2"."post_id" = "t0"."post_id") AND EXISTS((SELECT 1
FROM "public"."Tag" AS "t3"
WHERE (("t3"."id" = "t2"."tag_id") AND ("t3"."name" = ANY(ARRAY['red', 'blue']))))))))
ORDER BY "t0"."title" ASC
