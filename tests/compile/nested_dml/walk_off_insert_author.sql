WITH
"_nested_dml_0" AS (
    INSERT INTO "public"."User" (
    "id",
    "name"
    ) VALUES (
    ('00000000-0000-0000-0000-0000000000e2')::uuid,
    'zed'
    )
    RETURNING *
),
"_nested_dml_1" AS (
    INSERT INTO "public"."Post" ("title", "author_id") SELECT 'x', "_nested_dml_0"."id" FROM "_nested_dml_0"
    RETURNING *
)
SELECT (
    'default::User'::text,
    "t3"."id"::uuid,
    "t3"."name"::text
) AS result
FROM "_nested_dml_1" AS "t2"
JOIN "_nested_dml_0" AS "t3" ON "t2"."author_id" = "t3"."id"
