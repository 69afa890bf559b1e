WITH
"ts" AS (
SELECT ROW(v) AS result, v FROM (SELECT unnest(ARRAY['a', 'b']) AS v) AS _scalar
),
"_for_x" AS (
    SELECT "v" FROM (
    SELECT * FROM "ts" AS "t0"
    ) AS _src
    WHERE "v" IS DISTINCT FROM NULL
),
"_nested_dml_0__ids" AS (
INSERT INTO "library"."Tag" ("id", "name")
SELECT ((('00000000-0000-0000-0000-0000000000' || "_for_x"."v") || "_for_x"."v"))::uuid, "_for_x"."v" FROM "_for_x"
RETURNING *
),
"_nested_dml_0" AS (
    SELECT * FROM "_nested_dml_0__ids"
)
SELECT (
    'library::Tag'::text,
    "t2"."id"::uuid,
    "t2"."name"::text
) AS result
FROM "_nested_dml_0" AS "t2"
ORDER BY "t2"."name" ASC
