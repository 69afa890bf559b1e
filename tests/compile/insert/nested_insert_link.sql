WITH
"_nested_dml_0" AS (
    INSERT INTO "public"."User" (
    "name"
    ) VALUES (
    'zed'
    )
    RETURNING *
),
"_w" AS (
INSERT INTO "public"."Post" ("title", "author_id") SELECT 'x', "_nested_dml_0"."id" FROM "_nested_dml_0"
RETURNING *
)
SELECT (
    'default::Post'::text,
    "id"::uuid
) AS result
FROM "_w"
