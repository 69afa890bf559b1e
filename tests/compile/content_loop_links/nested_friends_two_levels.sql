WITH "_for_x" AS (
SELECT * FROM (SELECT *, count(*) OVER (PARTITION BY "v") AS "_times" FROM (VALUES ('n1'::text), ('n2'::text)) AS "_for_x"("v")) AS "_for_x"
WHERE _zorva.assert("_for_x"."_times" = 1, 'for-loop over a repeated value: its body nests a statement joined back to each iteration by the value, so each value may appear only once')
),
"_nested_dml_0__rows" AS (
SELECT uuidv7() AS "id", "_for_x"."v" AS "_outer", ("_for_x"."v" || 'g') AS "name"
FROM "_for_x"
),
"_nested_dml_0__ids" AS (
INSERT INTO "public"."User" ("id", "name")
SELECT "id", "name" FROM "_nested_dml_0__rows"
RETURNING *
),
"_nested_dml_0" AS (
SELECT "_nested_dml_0__ids".*, "_nested_dml_0__rows"."_outer" AS "_outer___nested_dml_0" FROM "_nested_dml_0__ids" JOIN "_nested_dml_0__rows" ON "_nested_dml_0__rows"."id" = "_nested_dml_0__ids"."id"
),
"_nested_dml_1__rows" AS (
SELECT uuidv7() AS "id", "_for_x"."v" AS "_outer", ("_for_x"."v" || 'h') AS "name"
FROM "_for_x"
),
"_nested_dml_1__ids" AS (
INSERT INTO "public"."User" ("id", "name")
SELECT "id", "name" FROM "_nested_dml_1__rows"
RETURNING *
),
"_nested_dml_1" AS (
SELECT "_nested_dml_1__ids".*, "_nested_dml_1__rows"."_outer" AS "_outer___nested_dml_1" FROM "_nested_dml_1__ids" JOIN "_nested_dml_1__rows" ON "_nested_dml_1__rows"."id" = "_nested_dml_1__ids"."id"
),
"_nested_dml_2__rows" AS (
SELECT uuidv7() AS "id", "_for_x"."v" AS "_outer", ("_for_x"."v" || 'f') AS "name"
FROM "_for_x"
),
"_nested_dml_2__ids" AS (
INSERT INTO "public"."User" ("id", "name")
SELECT "id", "name" FROM "_nested_dml_2__rows"
RETURNING *
),
"_nested_dml_2__ml_add_0" AS (
INSERT INTO "public"."User.friends" ("source", "target")
SELECT "t1"."id", "_v"."id" FROM "_nested_dml_2__ids" AS "t1" JOIN "_nested_dml_2__rows" ON "_nested_dml_2__rows"."id" = "t1"."id" CROSS JOIN LATERAL ((SELECT "_s"."id" FROM (SELECT * FROM "_nested_dml_0" WHERE "_nested_dml_0"."_outer___nested_dml_0" = "_nested_dml_2__rows"."_outer") AS "_s")
UNION ALL
(SELECT "_s"."id" FROM (SELECT * FROM "_nested_dml_1" WHERE "_nested_dml_1"."_outer___nested_dml_1" = "_nested_dml_2__rows"."_outer") AS "_s")) AS "_v"
ON CONFLICT DO NOTHING
RETURNING "source", "target"
),
"_nested_dml_2" AS (
SELECT "_nested_dml_2__ids".*, "_nested_dml_2__rows"."_outer" AS "_outer___nested_dml_2" FROM "_nested_dml_2__ids" JOIN "_nested_dml_2__rows" ON "_nested_dml_2__rows"."id" = "_nested_dml_2__ids"."id"
),
"_for_dml__rows" AS (
SELECT uuidv7() AS "id", "_for_x"."v" AS "_outer", "_for_x"."v" AS "name"
FROM "_for_x"
),
"_for_dml__ids" AS (
INSERT INTO "public"."User" ("id", "name")
SELECT "id", "name" FROM "_for_dml__rows"
RETURNING *
),
"_for_dml__ml_add_0" AS (
INSERT INTO "public"."User.friends" ("source", "target", "since")
SELECT "t0"."id", "_v"."id", "_v"."since" FROM "_for_dml__ids" AS "t0" JOIN "_for_dml__rows" ON "_for_dml__rows"."id" = "t0"."id" CROSS JOIN LATERAL (SELECT DISTINCT ON ("id", ("since")::text) * FROM ((SELECT "_s"."id", 1 AS "since" FROM (SELECT * FROM "_nested_dml_2" WHERE "_nested_dml_2"."_outer___nested_dml_2" = "_for_dml__rows"."_outer") AS "_s")
UNION ALL
(SELECT "t4"."id", 2 AS "since" FROM "public"."User" AS "t4"
WHERE ("t4"."name" = 'bob'))) AS "_d") AS "_v"
ON CONFLICT ("source", "target") DO UPDATE SET "since" = EXCLUDED."since"
RETURNING "source", "target"
)
SELECT (
    'default::User'::text,
    "id"::uuid
) AS result
FROM "_for_dml__ids"
