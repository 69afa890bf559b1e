SELECT ((SELECT (
        "t0"."__type__",
        "t0"."id"::uuid,
        "t0"."title"::text
    )
    FROM (
    SELECT 'default::Post'::text AS "__type__", "id", "title", "created", "author_id" FROM "public"."Post"
    UNION ALL
    SELECT 'default::Comment'::text AS "__type__", "id", "title", "created", "author_id" FROM "public"."Comment"
) AS "t0"
WHERE ("t0"."id" = "t1"."v")), (SELECT (
        'default::Post'::text,
        "t2"."id"::uuid,
        "t2"."title"::text
    )
    FROM "public"."Post" AS "t2"
WHERE ("t2"."id" = "t3"."v"))) AS result FROM (SELECT unnest(ARRAY(SELECT "t0"."id" FROM (
    SELECT 'default::Post'::text AS "__type__", "id", "title", "created", "author_id" FROM "public"."Post"
    UNION ALL
    SELECT 'default::Comment'::text AS "__type__", "id", "title", "created", "author_id" FROM "public"."Comment"
) AS "t0")) AS "v") AS "t1" CROSS JOIN (SELECT unnest(ARRAY(SELECT "t2"."id" FROM "public"."Post" AS "t2")) AS "v") AS "t3"
LIMIT 3
