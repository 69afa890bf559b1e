WITH "_for_a"("v") AS (VALUES ('ann'::text), ('cy'::text)),
"_for_b" AS (
SELECT "_for_a"."v" AS "_outer", "_vals"."v" AS v
FROM "_for_a", (VALUES (2::int8), (30::int8)) AS "_vals"("v")
),
"_for_dml__rows" AS (
SELECT uuidv7() AS "id", "_for_b"."_outer" AS "_outer", "_for_b"."v" AS "_iter", ("_for_b"."_outer" || ("_for_b"."v")::text) AS "name"
FROM "_for_b"
),
"_for_dml__ids" AS (
INSERT INTO "public"."User" ("id", "name")
SELECT "id", "name" FROM "_for_dml__rows"
RETURNING *
),
"_for_dml__ml_add_0" AS (
INSERT INTO "public"."User.friends" ("source", "target")
SELECT "t0"."id", "_v"."id" FROM "_for_dml__ids" AS "t0" JOIN "_for_dml__rows" ON "_for_dml__rows"."id" = "t0"."id" CROSS JOIN LATERAL (SELECT "t1"."id" FROM "public"."User" AS "t1"
WHERE (("t1"."age" = "_for_dml__rows"."_iter") OR ("t1"."name" = "_for_dml__rows"."_outer"))) AS "_v"
ON CONFLICT DO NOTHING
RETURNING "source", "target"
),
"_for_dml" AS (
    SELECT * FROM "_for_dml__ids"
)
SELECT (
    'default::User'::text,
    "id"::uuid
) AS result
FROM "_for_dml"
