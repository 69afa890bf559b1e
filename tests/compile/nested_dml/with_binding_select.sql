WITH
"made" AS (
    INSERT INTO "public"."User" (
    "id",
    "name",
    "age"
    ) VALUES (
    ('00000000-0000-0000-0000-0000000000e1')::uuid,
    'eve',
    3
    )
    RETURNING *
)
SELECT (
    'default::User'::text,
    "t1"."id"::uuid,
    "t1"."name"::text,
    "t1"."age"::int8
) AS result
FROM "made" AS "t1"
