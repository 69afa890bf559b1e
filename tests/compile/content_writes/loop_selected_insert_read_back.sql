WITH "_for_x" AS (
SELECT * FROM (SELECT *, count(*) OVER (PARTITION BY "v") AS "_times" FROM (VALUES ('bob'::text), ('cy'::text)) AS "_for_x"("v")) AS "_for_x"
WHERE _zorva.assert("_for_x"."_times" = 1, 'for-loop over a repeated value: its body nests a statement joined back to each iteration by the value, so each value may appear only once')
),
"_nested_dml_0__rows" AS (
SELECT (('00000000-0000-0000-0000-0000000000e' || (length("_for_x"."v")::int8)::text))::uuid AS "id", "_for_x"."v" AS "_outer", ("_for_x"."v" || '+') AS "name"
FROM "_for_x"
),
"_nested_dml_0__ids" AS (
INSERT INTO "public"."User" ("id", "name")
SELECT "id", "name" FROM "_nested_dml_0__rows"
RETURNING *
),
"_nested_dml_0__ml_add_0" AS (
INSERT INTO "public"."User.friends" ("source", "target")
SELECT "t1"."id", "_v"."id" FROM "_nested_dml_0__ids" AS "t1" JOIN "_nested_dml_0__rows" ON "_nested_dml_0__rows"."id" = "t1"."id" CROSS JOIN LATERAL (SELECT "t2"."id" FROM "public"."User" AS "t2"
WHERE ("t2"."name" = "_nested_dml_0__rows"."_outer")) AS "_v"
ON CONFLICT DO NOTHING
RETURNING *
),
"_nested_dml_0" AS (
SELECT "_nested_dml_0__ids".*, "_nested_dml_0__rows"."_outer" AS "_outer___nested_dml_0" FROM "_nested_dml_0__ids" JOIN "_nested_dml_0__rows" ON "_nested_dml_0__rows"."id" = "_nested_dml_0__ids"."id"
)
SELECT "_body".result
FROM "_for_x"
CROSS JOIN LATERAL (
    SELECT (
        'default::User'::text,
        "t0"."id"::uuid,
        "t0"."name"::text,
        ARRAY(SELECT "t4"."name" FROM (SELECT (t0).*) AS "t3"
    JOIN (SELECT * FROM "public"."User.friends" AS "_jw" WHERE ("_jw"."source", "_jw"."target") NOT IN (SELECT "source", "target" FROM "_nested_dml_0__ml_add_0") UNION ALL SELECT * FROM "_nested_dml_0__ml_add_0") AS "t5" ON "t5"."source" = "t3"."id"
    JOIN "public"."User" AS "t4" ON "t4"."id" = "t5"."target"
    WHERE ("t3"."id" = "t0"."id"))
    ) AS result
    FROM (SELECT * FROM "_nested_dml_0" WHERE "_nested_dml_0"."_outer___nested_dml_0" = "_for_x"."v") AS "t0"
) AS "_body"
