WITH
"_d0" AS (
DELETE FROM "public"."Post" AS "t0"
WHERE (('default::Post'::text = 'default::Comment') AND ("t0"."title" = 'Ok'))
RETURNING "t0"."id"
),
"_d1" AS (
DELETE FROM "public"."Comment" AS "t0"
WHERE (('default::Comment'::text = 'default::Comment') AND ("t0"."title" = 'Ok'))
RETURNING "t0"."id"
)
SELECT ROW('default::Post'::text, "_r0"."id") AS result FROM "_d0" AS "_r0"
UNION ALL
SELECT ROW('default::Comment'::text, "_r1"."id") AS result FROM "_d1" AS "_r1"
