WITH
"_nested_dml_0" AS (
    INSERT INTO "public"."User" ("name") SELECT 'kb' WHERE $1
    RETURNING *
),
"_w" AS (
INSERT INTO "public"."User" ("name", "best_friend_id") SELECT 'k', (SELECT "id" FROM "_nested_dml_0")
RETURNING *
)
SELECT (
    'default::User'::text,
    "id"::uuid
) AS result
FROM "_w"
