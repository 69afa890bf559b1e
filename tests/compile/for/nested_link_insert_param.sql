WITH "_for_n" AS (
SELECT * FROM (SELECT *, count(*) OVER (PARTITION BY "v") AS "_times" FROM (
    SELECT unnest(ARRAY(SELECT v FROM unnest(($1)::text[]) AS _a(v) WHERE v IS DISTINCT FROM NULL))::text AS v
) AS "_for_n") AS "_for_n"
WHERE _zorva.assert("_for_n"."_times" = 1, 'for-loop over a repeated value: its body nests a statement joined back to each iteration by the value, so each value may appear only once')
),
"_nested_dml_0__rows" AS (
SELECT uuidv7() AS "id", "_for_n"."v" AS "_outer", ("_for_n"."v" || '_f') AS "name"
FROM "_for_n"
),
"_nested_dml_0__ids" AS (
INSERT INTO "public"."User" ("id", "name")
SELECT "id", "name" FROM "_nested_dml_0__rows"
RETURNING *
),
"_nested_dml_0" AS (
SELECT "_nested_dml_0__ids".*, "_nested_dml_0__rows"."_outer" AS "_outer___nested_dml_0" FROM "_nested_dml_0__ids" JOIN "_nested_dml_0__rows" ON "_nested_dml_0__rows"."id" = "_nested_dml_0__ids"."id"
),
"_for_dml__rows" AS (
SELECT uuidv7() AS "id", "_for_n"."v" AS "_outer", "_for_n"."v" AS "name"
FROM "_for_n"
),
"_for_dml__ids" AS (
INSERT INTO "public"."User" ("id", "name")
SELECT "id", "name" FROM "_for_dml__rows"
RETURNING *
),
"_for_dml__ml_add_0" AS (
INSERT INTO "public"."User.friends" ("source", "target")
SELECT "_src"."id", "_tgt"."id" FROM "_for_dml__rows" AS "_src" JOIN "_nested_dml_0" AS "_tgt" ON "_tgt"."_outer___nested_dml_0" = "_src"."_outer"
ON CONFLICT DO NOTHING
RETURNING "source", "target"
)
SELECT (
    'default::User'::text,
    "id"::uuid
) AS result
FROM "_for_dml__ids"
