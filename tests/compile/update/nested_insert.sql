WITH
"_nested_dml_0" AS (
    INSERT INTO "public"."User" (
    "name"
    ) VALUES (
    'zed'
    )
    RETURNING *
)
UPDATE "public"."User" AS "t0"
SET "best_friend_id" = "_nested_dml_0"."id"
FROM "_nested_dml_0"
WHERE ("t0"."name" = 'cy')
RETURNING (
    'default::User'::text,
    "t0"."id"::uuid
) AS result
