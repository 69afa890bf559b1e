WITH
"_u0" AS (
UPDATE "public"."Post" AS "t0"
SET "title" = CASE WHEN ('default::Post'::text = 'default::Post') THEN 'p' ELSE 'c' END
WHERE (("t0"."title" = 'Hello') OR ("t0"."title" = 'Re'))
RETURNING "t0"."id"
),
"_u1" AS (
UPDATE "public"."Comment" AS "t0"
SET "title" = CASE WHEN ('default::Comment'::text = 'default::Post') THEN 'p' ELSE 'c' END
WHERE (("t0"."title" = 'Hello') OR ("t0"."title" = 'Re'))
RETURNING "t0"."id"
)
SELECT ROW('default::Post'::text, "_r0"."id") AS result FROM "_u0" AS "_r0"
UNION ALL
SELECT ROW('default::Comment'::text, "_r1"."id") AS result FROM "_u1" AS "_r1"
