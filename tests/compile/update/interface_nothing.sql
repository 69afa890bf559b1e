WITH
"_u0" AS (
SELECT "t0"."id" FROM "public"."Book" AS "t0"
WHERE ("t0"."title" = 'Dune')
),
"_u1" AS (
SELECT "t0"."id" FROM "public"."Film" AS "t0"
WHERE ("t0"."title" = 'Dune')
)
SELECT ROW('default::Book'::text, "_r0"."id") AS result FROM "_u0" AS "_r0"
UNION ALL
SELECT ROW('default::Film'::text, "_r1"."id") AS result FROM "_u1" AS "_r1"
