SELECT ROW(((SELECT 'default::Comment'
FROM "public"."Comment" AS "t1"
JOIN "public"."Comment" AS "t2" ON "t1"."parent_id" = "t2"."id"
WHERE ("t1"."id" = "t0"."id")) = 'default::Comment')) AS result
FROM "public"."Comment" AS "t0"
WHERE (((SELECT 'default::Comment'
FROM "public"."Comment" AS "t1"
JOIN "public"."Comment" AS "t2" ON "t1"."parent_id" = "t2"."id"
WHERE ("t1"."id" = "t0"."id")) = 'default::Comment') IS NOT NULL)
