SELECT ROW(((SELECT 'default::Comment'
FROM "public"."Comment" AS "t1"
WHERE ("t1"."id" = "t0"."parent_id")) = 'default::Comment')) AS result
FROM "public"."Comment" AS "t0"
WHERE (((SELECT 'default::Comment'
FROM "public"."Comment" AS "t1"
WHERE ("t1"."id" = "t0"."parent_id")) = 'default::Comment') IS NOT NULL)
