WITH
"_u0__ids" AS (
SELECT "t0".* FROM "public"."A" AS "t0"
WHERE ("t0"."title" = 'x')
),
"_u0__ml_add_0" AS (
INSERT INTO "public"."A.tags" ("source", "target")
SELECT "t0"."id", "_v"."id" FROM "_u0__ids" AS "t0" CROSS JOIN LATERAL (SELECT "t1"."id" FROM "public"."Tag" AS "t1"
WHERE ("t1"."name" = 'blue')) AS "_v"
ON CONFLICT DO NOTHING
RETURNING "source", "target"
),
"_u0" AS (
    SELECT * FROM "_u0__ids"
),
"_u1__ids" AS (
SELECT "t0".* FROM "public"."B" AS "t0"
WHERE ("t0"."title" = 'x')
),
"_u1__ml_add_0" AS (
INSERT INTO "public"."B.tags" ("source", "target")
SELECT "t0"."id", "_v"."id" FROM "_u1__ids" AS "t0" CROSS JOIN LATERAL (SELECT "t1"."id" FROM "public"."Tag" AS "t1"
WHERE ("t1"."name" = 'blue')) AS "_v"
ON CONFLICT DO NOTHING
RETURNING "source", "target"
),
"_u1" AS (
    SELECT * FROM "_u1__ids"
),
"_u2__ids" AS (
SELECT "t0".* FROM "public"."C" AS "t0"
WHERE ("t0"."title" = 'x')
),
"_u2__ml_add_0" AS (
INSERT INTO "public"."C.tags" ("source", "target")
SELECT "t0"."id", "_v"."id" FROM "_u2__ids" AS "t0" CROSS JOIN LATERAL (SELECT "t1"."id" FROM "public"."Tag" AS "t1"
WHERE ("t1"."name" = 'blue')) AS "_v"
ON CONFLICT DO NOTHING
RETURNING "source", "target"
),
"_u2" AS (
    SELECT * FROM "_u2__ids"
)
SELECT ROW('default::A'::text, "_r0"."id") AS result FROM "_u0" AS "_r0"
UNION ALL
SELECT ROW('default::B'::text, "_r1"."id") AS result FROM "_u1" AS "_r1"
UNION ALL
SELECT ROW('default::C'::text, "_r2"."id") AS result FROM "_u2" AS "_r2"
