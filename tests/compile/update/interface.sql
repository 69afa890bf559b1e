WITH
"_u0" AS (
UPDATE "public"."Book" AS "t0"
SET "title" = 'Dune 2'
WHERE ("t0"."title" = 'Dune')
RETURNING "t0"."id"
),
"_u1" AS (
UPDATE "public"."Film" AS "t0"
SET "title" = 'Dune 2'
WHERE ("t0"."title" = 'Dune')
RETURNING "t0"."id"
)
SELECT ROW('default::Book'::text, "_r0"."id") AS result FROM "_u0" AS "_r0"
UNION ALL
SELECT ROW('default::Film'::text, "_r1"."id") AS result FROM "_u1" AS "_r1"
