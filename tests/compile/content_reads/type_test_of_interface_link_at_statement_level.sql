SELECT ROW(((SELECT 'default::User'
FROM "public"."User" AS "t1"
WHERE ("t1"."id" = "t0"."author_id")) = 'default::Post')) AS result
FROM (
    SELECT 'default::Post'::text AS "__type__", "id", "title", "created", "author_id" FROM "public"."Post"
    UNION ALL
    SELECT 'default::Comment'::text AS "__type__", "id", "title", "created", "author_id" FROM "public"."Comment"
) AS "t0"
WHERE (((SELECT 'default::User'
FROM "public"."User" AS "t1"
WHERE ("t1"."id" = "t0"."author_id")) = 'default::Post') IS NOT NULL)
