SELECT (
    "t1"."__type__",
    "t1"."id"::uuid
) AS result
FROM (
    SELECT 'default::Post'::text AS "__type__", "id", "title", "created", "author_id" FROM "public"."Post"
    UNION ALL
    SELECT 'default::Comment'::text AS "__type__", "id", "title", "created", "author_id" FROM "public"."Comment"
) AS "t1"
WHERE ("t1"."id" = ANY("_zorva"."assert_distinct"(ARRAY(SELECT "id" FROM (
    SELECT * FROM (
    SELECT 'default::Post'::text AS "__type__", "id", "title", "created", "author_id" FROM "public"."Post"
    UNION ALL
    SELECT 'default::Comment'::text AS "__type__", "id", "title", "created", "author_id" FROM "public"."Comment"
    ) AS "t0"
) AS "_rows"))))
ORDER BY "t1"."title" ASC
