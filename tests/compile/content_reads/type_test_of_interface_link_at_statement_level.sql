SELECT ROW(((SELECT 'default::User'
FROM (
    SELECT 'default::Post'::text AS "__type__", "id", "title", "created", "author_id" FROM "public"."Post"
    UNION ALL
    SELECT 'default::Comment'::text AS "__type__", "id", "title", "created", "author_id" FROM "public"."Comment"
) AS "t1"
JOIN "public"."User" AS "t2" ON "t1"."author_id" = "t2"."id"
WHERE ("t1"."id" = "t0"."id")) = 'default::Post')) AS result
FROM (
    SELECT 'default::Post'::text AS "__type__", "id", "title", "created", "author_id" FROM "public"."Post"
    UNION ALL
    SELECT 'default::Comment'::text AS "__type__", "id", "title", "created", "author_id" FROM "public"."Comment"
) AS "t0"
WHERE (((SELECT 'default::User'
FROM (
    SELECT 'default::Post'::text AS "__type__", "id", "title", "created", "author_id" FROM "public"."Post"
    UNION ALL
    SELECT 'default::Comment'::text AS "__type__", "id", "title", "created", "author_id" FROM "public"."Comment"
) AS "t1"
JOIN "public"."User" AS "t2" ON "t1"."author_id" = "t2"."id"
WHERE ("t1"."id" = "t0"."id")) = 'default::Post') IS NOT NULL)
