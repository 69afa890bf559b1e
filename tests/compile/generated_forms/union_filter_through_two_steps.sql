SELECT (
    "t0"."__type__",
    "t0"."id"::uuid,
    "t0"."title"::text
) AS result
FROM (
    SELECT 'default::Post'::text AS "__type__", "id", "title", "created", "author_id" FROM "public"."Post"
    UNION ALL
    SELECT 'default::Comment'::text AS "__type__", "id", "title", "created", "author_id" FROM "public"."Comment"
) AS "t0"
WHERE EXISTS((SELECT 1
FROM "public"."User.friends" AS "t1"
WHERE (("t1"."source" = "t0"."author_id") AND EXISTS((SELECT 1
FROM "public"."User" AS "t2"
WHERE (("t2"."id" = "t1"."target") AND ("t2"."age" = ANY(ARRAY[25, 31]::int8[]))))))))
ORDER BY "t0"."title" ASC
