WITH
"_dml" AS (
    INSERT INTO "public"."User" (
    "name"
    ) VALUES (
    'f'
    )
    RETURNING *
)
SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text
) AS result
FROM "_dml" AS "t0"
