WITH
"a" AS (
    INSERT INTO "public"."User" (
    "id",
    "name"
    ) VALUES (
    ('00000000-0000-0000-0000-0000000000e9')::uuid,
    'eve'
    )
    RETURNING *
)
SELECT (
    'default::User'::text,
    "t1"."id"::uuid,
    "t1"."name"::text
) AS result
FROM "a" AS "t1"
