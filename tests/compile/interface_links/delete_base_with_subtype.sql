WITH
"_d0" AS (
DELETE FROM "public"."B" AS "t0"
WHERE ("t0"."title" = 'x')
RETURNING "t0"."id"
),
"_d1" AS (
DELETE FROM "public"."C" AS "t0"
WHERE ("t0"."title" = 'x')
RETURNING "t0"."id"
)
SELECT ROW('default::B'::text, "_r0"."id") AS result FROM "_d0" AS "_r0"
UNION ALL
SELECT ROW('default::C'::text, "_r1"."id") AS result FROM "_d1" AS "_r1"
