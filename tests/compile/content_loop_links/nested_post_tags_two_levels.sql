WITH "_for_x" AS (
SELECT * FROM (SELECT *, count(*) OVER (PARTITION BY "v") AS "_times" FROM (VALUES ('n1'::text), ('n2'::text)) AS "_for_x"("v")) AS "_for_x"
WHERE _zorva.assert("_for_x"."_times" = 1, 'for-loop over a repeated value: its body nests a statement joined back to each iteration by the value, so each value may appear only once')
),
"_nested_dml_0__rows" AS (
SELECT uuidv7() AS "id", "_for_x"."v" AS "_outer", ("_for_x"."v" || 'a') AS "name"
FROM "_for_x"
),
"_nested_dml_0__ids" AS (
INSERT INTO "public"."Tag" ("id", "name")
SELECT "id", "name" FROM "_nested_dml_0__rows"
RETURNING *
),
"_nested_dml_0" AS (
SELECT "_nested_dml_0__ids".*, "_nested_dml_0__rows"."_outer" AS "_outer___nested_dml_0" FROM "_nested_dml_0__ids" JOIN "_nested_dml_0__rows" ON "_nested_dml_0__rows"."id" = "_nested_dml_0__ids"."id"
),
"_nested_dml_1__rows" AS (
SELECT uuidv7() AS "id", "_for_x"."v" AS "_outer", ("_for_x"."v" || 'b') AS "name"
FROM "_for_x"
),
"_nested_dml_1__ids" AS (
INSERT INTO "public"."Tag" ("id", "name")
SELECT "id", "name" FROM "_nested_dml_1__rows"
RETURNING *
),
"_nested_dml_1" AS (
SELECT "_nested_dml_1__ids".*, "_nested_dml_1__rows"."_outer" AS "_outer___nested_dml_1" FROM "_nested_dml_1__ids" JOIN "_nested_dml_1__rows" ON "_nested_dml_1__rows"."id" = "_nested_dml_1__ids"."id"
),
"_nested_dml_2__rows" AS (
SELECT uuidv7() AS "id", "_for_x"."v" AS "_outer", "_for_x"."v" AS "title", (SELECT "t5"."id"
FROM "public"."User" AS "t5"
WHERE ("t5"."name" = 'ann')) AS "author_id"
FROM "_for_x"
),
"_nested_dml_2__ids" AS (
INSERT INTO "public"."Post" ("id", "title", "author_id")
SELECT "id", "title", "author_id" FROM "_nested_dml_2__rows"
RETURNING *
),
"_nested_dml_2__ml_add_0" AS (
INSERT INTO "public"."Tagging" ("post_id", "tag_id", "weight")
SELECT "t2"."id", "_v"."id", "_v"."weight" FROM "_nested_dml_2__ids" AS "t2" JOIN "_nested_dml_2__rows" ON "_nested_dml_2__rows"."id" = "t2"."id" CROSS JOIN LATERAL (SELECT DISTINCT ON ("id", ("weight")::text) * FROM ((SELECT "_s"."id", 1 AS "weight" FROM (SELECT * FROM "_nested_dml_0" WHERE "_nested_dml_0"."_outer___nested_dml_0" = "_nested_dml_2__rows"."_outer") AS "_s")
UNION ALL
(SELECT "_s"."id", 2 AS "weight" FROM (SELECT * FROM "_nested_dml_1" WHERE "_nested_dml_1"."_outer___nested_dml_1" = "_nested_dml_2__rows"."_outer") AS "_s")) AS "_d") AS "_v"
ON CONFLICT ("post_id", "tag_id") DO UPDATE SET "weight" = EXCLUDED."weight"
RETURNING "post_id", "tag_id"
),
"_nested_dml_2" AS (
SELECT "_nested_dml_2__ids".*, "_nested_dml_2__rows"."_outer" AS "_outer___nested_dml_2" FROM "_nested_dml_2__ids" JOIN "_nested_dml_2__rows" ON "_nested_dml_2__rows"."id" = "_nested_dml_2__ids"."id"
)
INSERT INTO "public"."Comment" ("title", "body", "author_id", "post_id")
SELECT "_for_x"."v", "_for_x"."v", (SELECT "t1"."id"
FROM "public"."User" AS "t1"
WHERE ("t1"."name" = 'ann')), "_nested_dml_2"."id" FROM "_for_x"
JOIN "_nested_dml_2" ON "_nested_dml_2"."_outer___nested_dml_2" = "_for_x"."v"
RETURNING (
    'default::Comment'::text,
    "id"::uuid
) AS result
