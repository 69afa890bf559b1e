WITH
"_d0" AS (
DELETE FROM "public"."Film" AS "t0"
WHERE ("t0"."title" = 'Dune')
RETURNING "t0"."id"
),
"_d1" AS (
DELETE FROM "public"."Short" AS "t0"
WHERE ("t0"."title" = 'Dune')
RETURNING "t0"."id"
)
SELECT ROW('default::Film'::text, "_r0"."id") AS result FROM "_d0" AS "_r0"
UNION ALL
SELECT ROW('default::Short'::text, "_r1"."id") AS result FROM "_d1" AS "_r1"
