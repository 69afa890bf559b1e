WITH
"_nested_dml_0" AS (
    INSERT INTO "public"."User" (
    "name"
    ) VALUES (
    'f'
    )
    RETURNING *
)
SELECT (
    'default::User'::text,
    "t1"."id"::uuid,
    "t1"."name"::text
) AS result
FROM "_nested_dml_0" AS "t1"
