WITH
"_dml" AS (
    INSERT INTO "public"."User" ("name") SELECT 'g' WHERE $1
    RETURNING *
)
SELECT (
    'default::User'::text,
    "t0"."id"::uuid
) AS result
FROM "_dml" AS "t0"
