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
"_for_dml__rows" AS (
SELECT uuidv7() AS "id", "_for_x"."v" AS "_outer", "_for_x"."v" AS "title", (SELECT "t3"."id"
FROM "public"."User" AS "t3"
WHERE ("t3"."name" = 'ann')) AS "author_id"
FROM "_for_x"
),
"_for_dml__ids" AS (
INSERT INTO "public"."Post" ("id", "title", "author_id")
SELECT "id", "title", "author_id" FROM "_for_dml__rows"
RETURNING *
),
"_for_dml__ml_add_0" AS (
INSERT INTO "public"."Tagging" ("post_id", "tag_id", "weight")
SELECT "t0"."id", "_v"."id", "_v"."weight" FROM "_for_dml__ids" AS "t0" JOIN "_for_dml__rows" ON "_for_dml__rows"."id" = "t0"."id" CROSS JOIN LATERAL (SELECT DISTINCT ON ("id", ("weight")::text) * FROM (SELECT "_u"."id", length("_for_dml__rows"."_outer")::int8 AS "weight" FROM ((SELECT "_s"."id", (NULL::"public"."Tagging")."weight" AS "weight" FROM (SELECT * FROM "_nested_dml_0" WHERE "_nested_dml_0"."_outer___nested_dml_0" = "_for_dml__rows"."_outer") AS "_s")
UNION ALL
(SELECT "t2"."id", (NULL::"public"."Tagging")."weight" AS "weight" FROM "public"."Tag" AS "t2"
WHERE ("t2"."name" = 'red'))) AS "_u") AS "_d") AS "_v"
ON CONFLICT ("post_id", "tag_id") DO UPDATE SET "weight" = EXCLUDED."weight"
RETURNING "post_id", "tag_id"
)
SELECT (
    'default::Post'::text,
    "id"::uuid
) AS result
FROM "_for_dml__ids"
