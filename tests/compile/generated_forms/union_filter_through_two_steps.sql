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
FROM (
    SELECT 'default::Post'::text AS "__type__", "id", "title", "created", "author_id" FROM "public"."Post"
    UNION ALL
    SELECT 'default::Comment'::text AS "__type__", "id", "title", "created", "author_id" FROM "public"."Comment"
) AS "t1"
JOIN "public"."User" AS "t2" ON "t1"."author_id" = "t2"."id"
JOIN "public"."User.friends" AS "t4" ON "t4"."source" = "t2"."id"
JOIN "public"."User" AS "t3" ON "t3"."id" = "t4"."target"
WHERE ((("t1"."id" = "t0"."id") AND ("t3"."age" IS NOT NULL)) AND ("t3"."age" = ANY(ARRAY[25, 31])))))
ORDER BY "t0"."title" ASC
