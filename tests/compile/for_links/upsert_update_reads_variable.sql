WITH "_for_t" AS (
    SELECT unnest(ARRAY(SELECT v FROM unnest(($1)::text[]) AS _a(v) WHERE v IS DISTINCT FROM NULL))::text AS v
),
"_for_dml__rows" AS (
SELECT uuidv7() AS "id", "_for_t"."v" AS "_outer", "_for_t"."v" AS "name"
FROM "_for_t"
),
"_for_dml__ids" AS (
INSERT INTO "library"."Tag" ("id", "name")
SELECT "id", "name" FROM "_for_dml__rows" ON CONFLICT ("name") DO UPDATE SET "name" = ((SELECT "_for_dml__rows"."_outer" FROM "_for_dml__rows" WHERE "_for_dml__rows"."id" = EXCLUDED."id") || '!')
RETURNING *
)
SELECT (
    'library::Tag'::text,
    "id"::uuid
) AS result
FROM "_for_dml__ids"
