WITH
"_nested_dml_0" AS (
    INSERT INTO "public"."User" (
    "name"
    ) VALUES (
    'eve'
    )
    RETURNING *
),
"_nested_dml_1" AS (
    INSERT INTO "public"."User" (
    "name"
    ) VALUES (
    'fay'
    )
    RETURNING *
),
"_w" AS (
INSERT INTO "public"."User" ("name", "best_friend_id") SELECT 'dan', coalesce((SELECT "id" FROM "_nested_dml_0"), (SELECT "id" FROM "_nested_dml_1"))
RETURNING *
)
SELECT (
    'default::User'::text,
    "id"::uuid
) AS result
FROM "_w"
