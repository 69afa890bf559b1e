WITH
"_nested_dml_0" AS (
    INSERT INTO "public"."User" (
    "name",
    "email"
    ) VALUES (
    'ann2',
    'ann@x'
    ) ON CONFLICT ("email") DO NOTHING
    RETURNING *
),
"_w" AS (
INSERT INTO "public"."User" ("name", "best_friend_id") SELECT 'q', (SELECT "id" FROM "_nested_dml_0")
RETURNING *
)
SELECT (
    'default::User'::text,
    "id"::uuid
) AS result
FROM "_w"
