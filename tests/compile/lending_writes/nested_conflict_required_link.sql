WITH
"_nested_dml_0" AS (
    INSERT INTO "library"."Author" (
    "name"
    ) VALUES (
    'Old Author'
    ) ON CONFLICT ("name") DO NOTHING
    RETURNING *
),
"_w" AS (
INSERT INTO "library"."Book" ("title", "isbn", "year", "summary", "author_id") SELECT 'X', 'X-1', 2000, 's', ("_zorva"."assert_exists"(array_remove(ARRAY[(SELECT "id" FROM "_nested_dml_0")], NULL), 'missing value for required link ''author'' of ''library::Book'''))[1]
RETURNING *
)
SELECT (
    'library::Book'::text,
    "id"::uuid
) AS result
FROM "_w"
