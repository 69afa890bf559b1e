SELECT (
    "t2"."__type__",
    "t2"."id"::uuid
) AS result
FROM (
    SELECT 'default::Post'::text AS "__type__", "id", "title", "created", "author_id" FROM "public"."Post"
    UNION ALL
    SELECT 'default::Comment'::text AS "__type__", "id", "title", "created", "author_id" FROM "public"."Comment"
) AS "t2"
WHERE ("t2"."id" = ANY("_zorva"."assert_exists"(ARRAY(SELECT "id" FROM (
    SELECT * FROM (
    SELECT 'default::Post'::text AS "__type__", "id", "title", "created", "author_id" FROM "public"."Post"
    UNION ALL
    SELECT 'default::Comment'::text AS "__type__", "id", "title", "created", "author_id" FROM "public"."Comment"
    ) AS "t0"
WHERE EXISTS((SELECT 1
FROM "public"."User" AS "t1"
WHERE (("t1"."id" = "t0"."author_id") AND ("t1"."name" = 'bob'))))
) AS "_rows"))))
ORDER BY "t2"."title" ASC
