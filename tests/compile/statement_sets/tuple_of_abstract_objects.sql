SELECT ((SELECT (
        "t0"."__type__",
        "t0"."id"::uuid,
        "t0"."title"::text,
        (SELECT (
        'default::User'::text,
        "t1"."id"::uuid,
        "t1"."name"::text
    )
    FROM "public"."User" AS "t1"
    WHERE "t0"."author_id" = "t1"."id")
    )
    FROM (
    SELECT 'default::Post'::text AS "__type__", "id", "title", "created", "author_id" FROM "public"."Post"
    UNION ALL
    SELECT 'default::Comment'::text AS "__type__", "id", "title", "created", "author_id" FROM "public"."Comment"
) AS "t0"
WHERE ("t0"."id" = "t2"."v")), TRUE) AS result FROM (SELECT unnest(ARRAY(SELECT "t0"."id" FROM (
    SELECT 'default::Post'::text AS "__type__", "id", "title", "created", "author_id" FROM "public"."Post"
    UNION ALL
    SELECT 'default::Comment'::text AS "__type__", "id", "title", "created", "author_id" FROM "public"."Comment"
) AS "t0")) AS "v") AS "t2"
